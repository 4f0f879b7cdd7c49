#pragma once
// Setting the analytics events up for a run: the collector URLs, the
// client identifier as the distinct id, and the properties common to every
// event. Called when the configurations are loaded and again after the user
// chose another language, which only refreshes the common properties.
#include <string>
#include <vector>

#include "telemetry/analytics_events.h"

// What the run knows about the product; UTF-16 as the configurations hold it.
struct AnalyticsRunFacts {
  std::wstring sceneCode;
  std::wstring productId;       // read as a decimal integer
  std::wstring productVersion;  // the runtime configuration's; empty before it is loaded
  std::wstring channel;
  std::wstring brand;
  std::wstring languageCode;  // of the language selected in the window
};

// "https://" + host + ":18443/collect?project=" + project, for the primary
// and then the fallback collector host; with origins set, origin +
// "/collect?project=" + project for each.
std::vector<std::string> CollectorUrls(const std::string& project);
// Other collectors ("https://127.0.0.1:<port>", primary first) for a demo
// platform on other ports; empty: the deployment's again.
void SetCollectorOrigins(std::vector<std::string> origins);

// The installer's own version as "a.b.c.d"; "3.0.5" without a version
// resource.
std::string OwnVersionForAnalytics();

// Sets `events` up with `collectorUrls` and the client identifier of the
// product brand, then adds "downloader_ver", "scene_code" and the product
// properties. Texts are converted to the ANSI code page.
void InitAnalytics(CAnalyticsEvents& events, const std::vector<std::string>& collectorUrls, const std::string& tid,
                   const AnalyticsRunFacts& facts);
