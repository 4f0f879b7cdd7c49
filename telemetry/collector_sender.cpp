#include "telemetry/collector_sender.h"

#include "engine/http_request.h"
#include "system/text_convert.h"
#include "telemetry/analytics_diagnostics.h"

namespace kiv_analytics {

CollectorSender::CollectorSender(std::vector<std::string> urls) : urls_(std::move(urls)) {}

bool CollectorSender::Send(const std::string& formBody, const std::vector<std::string>& headers) const {
  std::vector<std::string> request = headers;
  request.push_back("User-Agent: KIV Analytics Client 0.8");
  // No "Expect: 100-continue" wait before the body.
  request.push_back("Expect:");
  std::string lastError = "no collector URL";
  for (const auto& url : urls_) {
    int code = -1;
    const std::wstring wideUrl = Utf8ToWideStrict(url);
    const std::string answer = ns_VYN::CurlRequest(ns_VYN::kCurlPost, wideUrl, request, false, true, formBody, &code);
    if (code != 0) {
      lastError = "transfer failed, curl code " + std::to_string(code) + ", url " + QuotedForDiagnostics(url);
      continue;
    }
    const int status = FirstFinalStatus(answer);
    if (status == 200) return true;
    lastError = "HTTP status " + std::to_string(status) + ", url " + QuotedForDiagnostics(url);
  }
  Diagnose("Analytics client send failed: " + lastError);
  return false;
}

int FirstFinalStatus(const std::string& headerBlock) {
  size_t lineStart = 0;
  while (lineStart < headerBlock.size()) {
    size_t lineEnd = headerBlock.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = headerBlock.size();
    const std::string line = headerBlock.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    if (line.compare(0, 5, "HTTP/") != 0) continue;
    const size_t space = line.find(' ');
    if (space == std::string::npos || line.size() < space + 4) return -1;
    int status = 0;
    for (size_t i = space + 1; i < space + 4; ++i) {
      if (line[i] < '0' || line[i] > '9') return -1;
      status = status * 10 + (line[i] - '0');
    }
    if (status >= 200) return status;
  }
  return -1;
}

}  // namespace kiv_analytics
