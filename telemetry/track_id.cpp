/*
 * Fetches the product web site's tracking id for a product and stores it in the process-wide run
 * statistics. FetchTrackId builds the request URL from the current origin, sends a GET, extracts
 * the id from the answer text with FindTrackId and hands it, even when empty, to TheRunStats. The
 * origin override lives in a function-local static guarded by one mutex, and an empty override
 * falls back to https plus the deployment's host.
 */
#include "telemetry/track_id.h"

#include <mutex>

#include "engine/http_request.h"
#include "system/log.h"
#include "system/text_convert.h"
#include "system/deployment.h"
#include "telemetry/run_stats.h"

std::string FindTrackId(const std::string& answer) {
  static const std::string kData = "\"data\":\"";
  if (answer.find("\"code\":0") == std::string::npos) return "";
  const size_t data = answer.find(kData);
  if (data == std::string::npos) return "";
  const size_t start = data + kData.size();
  const size_t end = answer.find('"', start);
  // end - start is the id's length in bytes, so a 257-byte id is rejected while 256 passes.
  if (end == std::string::npos || end - start > kMaxTrackIdLength) return "";
  return answer.substr(start, end - start);
}

namespace {

std::mutex originMutex;
std::wstring& OriginSetting() {
  static std::wstring origin;
  return origin;
}

}  // namespace

std::wstring ProductWebOrigin() {
  std::lock_guard<std::mutex> lock(originMutex);
  if (!OriginSetting().empty()) return OriginSetting();
  return std::wstring(L"https://") + deployment::kProductWebHost;
}

void SetProductWebOrigin(const std::wstring& origin) {
  std::lock_guard<std::mutex> lock(originMutex);
  OriginSetting() = origin;
}

std::wstring FetchTrackId(const std::wstring& productId) {
  const std::wstring url = ProductWebOrigin() + deployment::kTrackIdPath + L"?pid=" + productId + L"&os=Windows";
  Log(3, "[INFO] get tid: %s", WideToAnsi(url).c_str());
  int resultCode = 0;
  const std::string answer = ns_VYN::CurlRequest(ns_VYN::kCurlGet, url, {}, true, false, "", &resultCode);
  // The page may be large: the log keeps its beginning.
  Log(3, "[INFO] response tid: %.512s", answer.c_str());
  const std::wstring id = AnsiToWide(FindTrackId(answer));
  // An empty id is stored too, clearing any id from an earlier fetch.
  TheRunStats().SetTrackId(id);
  return id;
}
