#include "telemetry/track_id.h"

#include "engine/http_request.h"
#include "system/log.h"
#include "system/text_convert.h"
#include "telemetry/run_stats.h"
#include "telemetry/run_stats_deployment.h"

std::string FindTrackId(const std::string& answer) {
  static const std::string kData = "\"data\":\"";
  if (answer.find("\"code\":0") == std::string::npos) return "";
  const size_t data = answer.find(kData);
  if (data == std::string::npos) return "";
  const size_t start = data + kData.size();
  const size_t end = answer.find('"', start);
  if (end == std::string::npos || end - start > kMaxTrackIdLength) return "";
  return answer.substr(start, end - start);
}

std::wstring DefaultProductWebOrigin() { return std::wstring(L"https://") + run_stats::deployment::kProductWebHost; }

std::wstring FetchTrackId(const std::wstring& productId, const std::wstring& origin) {
  const std::wstring url = origin + run_stats::deployment::kTrackIdPath + L"?pid=" + productId + L"&os=Windows";
  Log(3, "[INFO] get tid: %s", WideToAnsi(url).c_str());
  int resultCode = 0;
  const std::string answer = ns_VYN::CurlRequest(ns_VYN::kCurlGet, url, {}, true, false, "", &resultCode);
  // The page may be large: the log keeps its beginning.
  Log(3, "[INFO] response tid: %.512s", answer.c_str());
  const std::wstring id = AnsiToWide(FindTrackId(answer));
  TheRunStats().SetTrackId(id);
  return id;
}
