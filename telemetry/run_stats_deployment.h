#pragma once
// Deployment values of the run-statistics report: where the report goes
// before the product configuration names the platform service, and the host
// of the product web site that hands out the tracking id. The defaults point
// at the local demo platform on loopback, over TLS: a report sent from a
// crash during start-up already carries the client identifier.
namespace run_stats::deployment {

// Base URL of the platform service until the product configuration's own
// base is known; ends in "/".
inline constexpr const wchar_t* kDefaultPlatformBase = L"https://127.0.0.1:18443/platform/";
// Host (and port) of the product web site; the tracking id is asked of
// "https://" + host + kTrackIdPath.
inline constexpr const wchar_t* kProductWebHost = L"127.0.0.1:18443";
inline constexpr const wchar_t* kTrackIdPath = L"/api/v1/prodweb/trk";

}  // namespace run_stats::deployment
