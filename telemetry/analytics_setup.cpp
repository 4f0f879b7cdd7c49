#include "telemetry/analytics_setup.h"

#include <mutex>

#include "system/client_sign.h"
#include "system/deployment.h"
#include "system/text_convert.h"
#include "system/version.h"

namespace {

std::mutex collectorOriginsLock;
std::vector<std::string> collectorOrigins;  // empty: the deployment's

}  // namespace

void SetCollectorOrigins(std::vector<std::string> origins) {
  std::lock_guard<std::mutex> hold(collectorOriginsLock);
  collectorOrigins = std::move(origins);
}

std::vector<std::string> CollectorUrls(const std::string& project) {
  std::vector<std::string> urls;
  {
    std::lock_guard<std::mutex> hold(collectorOriginsLock);
    for (const std::string& origin : collectorOrigins) urls.push_back(origin + deployment::kCollectorPath + project);
  }
  if (!urls.empty()) return urls;
  for (const char* host : {deployment::kCollectorPrimaryHost, deployment::kCollectorFallbackHost}) {
    urls.push_back(std::string("https://") + host + deployment::kCollectorPort + deployment::kCollectorPath + project);
  }
  return urls;
}

std::string OwnVersionForAnalytics() {
  const std::wstring version = GetSelfVersion();
  return version.empty() ? "3.0.5" : WideToAnsi(version);
}

void InitAnalytics(CAnalyticsEvents& events, const std::vector<std::string>& collectorUrls, const std::string& tid,
                   const AnalyticsRunFacts& facts) {
  events.Setup(collectorUrls, WideToAnsi(GetClientSign(facts.brand)), tid);
  if (!events.Initialised()) return;
  events.AddSuperProperty("downloader_ver", OwnVersionForAnalytics());
  events.AddSuperProperty("scene_code", WideToAnsi(facts.sceneCode));
  events.SetProductProperties(WideToAnsi(facts.productId), WideToAnsi(facts.productVersion), WideToAnsi(facts.channel),
                              WideToAnsi(facts.brand), WideToAnsi(facts.languageCode));
}
