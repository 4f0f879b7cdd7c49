#include "service/service_post.h"

#include "engine/http_request.h"
#include "service/service_envelope.h"
#include "service/service_hosts.h"
#include "system/log.h"
#include "system/text_convert.h"

namespace {

ServiceAttempt PostAttempt(const std::vector<std::string>& headers, const std::string& body) {
  return [&headers, &body](const std::string& url) {
    int code = 0;
    // An URL that is not valid UTF-8 becomes empty and libcurl refuses it.
    return ns_VYN::CurlRequest(ns_VYN::kCurlPost, Utf8ToWideStrict(url), headers, true, false, body, &code);
  };
}

}  // namespace

std::string SendWithHostFallback(const std::string& path, const ServiceAttempt& attempt, bool logSwitch) {
  ServiceBases bases = GetServiceBases();
  std::string answer = attempt(bases.primary + path);
  if (ReadEnvelopeCode(answer) == 0) return answer;
  if (logSwitch) Log(2, "[WARN] switch host domain.");
  return attempt(bases.fallback + path);
}

std::string ServicePostQuiet(const std::string& path, const std::vector<std::string>& headers,
                             const std::string& body) {
  return SendWithHostFallback(path, PostAttempt(headers, body), false);
}

std::string ServicePostJson(const std::string& path, const std::vector<std::string>& headers, const std::string& body) {
  return SendWithHostFallback(path, PostAttempt(headers, body), true);
}
