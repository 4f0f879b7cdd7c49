#include "engine/size_probe.h"

#include "engine/content_length.h"
#include "engine/curl_global.h"
#include "engine/http_request.h"
#include "engine/proxy_routes.h"
#include "engine/range_transfer.h"

namespace ns_VYN {

CSizeProbe::CSizeProbe(const std::string& url, const Limits& limits) : url_(url) {
  EnsureCurlGlobalInit();
  curl_ = curl_easy_init();
  if (!curl_) return;
  curl_easy_setopt(curl_, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl_, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
  curl_easy_setopt(curl_, CURLOPT_TIMEOUT, limits.totalSeconds);
  if (limits.lowSpeedSeconds > 0) {
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
  }
  std::string caFile = ServiceCaFile();
  if (!caFile.empty()) curl_easy_setopt(curl_, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &CSizeProbe::OnHeader);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &CSizeProbe::OnBody);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
}

CSizeProbe::~CSizeProbe() {
  if (curl_) curl_easy_cleanup(curl_);
  curl_slist_free_all(headers_);
  curl_slist_free_all(resolve_);
}

void CSizeProbe::AddHeader(const std::string& line) {
  if (curl_slist* grown = curl_slist_append(headers_, line.c_str())) headers_ = grown;
  if (curl_) curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
}

void CSizeProbe::PinTo(const std::string& ip) {
  curl_slist_free_all(resolve_);
  resolve_ = PinnedResolveList(url_, ip);
  if (curl_) curl_easy_setopt(curl_, CURLOPT_RESOLVE, resolve_);
}

void CSizeProbe::StopWhen(const std::atomic<bool>* stop) {
  if (!curl_) return;
  curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &CSizeProbe::OnProgress);
  curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(stop));
}

CSizeProbe::Answer CSizeProbe::Ask(bool get) {
  Answer answer;
  if (!curl_) {
    answer.transfer = CURLE_FAILED_INIT;
    return answer;
  }
  if (get) {
    curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
  }
  block_.clear();
  blockComplete_ = false;
  bodyReached_ = false;
  answer.transfer = PerformThroughProxies(curl_, url_);
  if (answer.transfer == CURLE_WRITE_ERROR && bodyReached_) answer.transfer = CURLE_OK;
  answer.info = curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &answer.httpCode);
  // A transfer cut off after its headers (a GET that stalls in its body)
  // has still told the size.
  if (!blockComplete_) return answer;
  answer.lengthSeen = LastContentLengthText(block_, &answer.lengthText);
  bool success = answer.info == CURLE_OK && answer.httpCode >= 200 && answer.httpCode < 300;
  if (answer.lengthSeen && success) answer.size = ParseContentLength(answer.lengthText);
  return answer;
}

size_t CSizeProbe::OnHeader(char* data, size_t size, size_t count, void* target) {
  auto* probe = static_cast<CSizeProbe*>(target);
  std::string line(data, size * count);
  // A status line opens the next answer (a redirect hop, an interim 1xx,
  // a proxy's CONNECT answer): only the last one's headers count.
  if (line.rfind("HTTP/", 0) == 0) {
    probe->block_.clear();
    probe->blockComplete_ = false;
  }
  if (line == "\r\n" || line == "\n") probe->blockComplete_ = true;
  probe->block_ += line;
  return size * count;
}

// The headers are all there once the body begins: its first bytes end the request.
size_t CSizeProbe::OnBody(char*, size_t, size_t, void* target) {
  static_cast<CSizeProbe*>(target)->bodyReached_ = true;
  return 0;
}

int CSizeProbe::OnProgress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

}  // namespace ns_VYN
