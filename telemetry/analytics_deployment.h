#pragma once
// Deployment values of the analytics collectors: the two host names that the
// installer posts its event batches to, primary first. The defaults point at
// the local demo platform on loopback; the port, path and query key of the
// collector URL are fixed by the collector, not by the deployment.
namespace kiv_analytics::deployment {

inline constexpr const char* kCollectorPrimaryHost = "127.0.0.1";
inline constexpr const char* kCollectorFallbackHost = "127.0.0.2";

// "https://" + host + kCollectorPort + kCollectorPath + project name.
inline constexpr const char* kCollectorPort = ":8210";
inline constexpr const char* kCollectorPath = "/collect?project=";

}  // namespace kiv_analytics::deployment
