#pragma once
// Deployment values: where the maker's services live for this build and the
// account values the installer presents to them, in one place. The set below
// is the demo set: every service is the local demo platform (tools/kiv_platform)
// on loopback, which serves them all over TLS on port 18443 under 127.0.0.1,
// 127.0.0.2 and localhost, and the packages on port 18480.

namespace deployment {

// --- Platform service -------------------------------------------------------
// Base URL of the platform service when the product configuration names none,
// and of the statistics report until the product configuration is loaded (a
// report from a crash during start-up already travels over TLS); ends in "/".
inline constexpr const wchar_t* kDefaultServerHost = L"https://127.0.0.1:18443/platform/";
// The maker's licence page when the product configuration gives none.
inline constexpr const wchar_t* kDefaultLicenseUrl = L"https://127.0.0.1:18443/web/license";

// --- Product web site: the tracking id is asked of "https://" + host + path.
inline constexpr const wchar_t* kProductWebHost = L"127.0.0.1:18443";
inline constexpr const wchar_t* kTrackIdPath = L"/api/v1/prodweb/trk";

// --- Product service --------------------------------------------------------
// Primary host (and port), and the fallback host that a call repeats on once
// when the primary gives no successful answer; requests go to "https://" + host.
inline constexpr const char* kProductServicePrimaryHost = "127.0.0.1:18443";
inline constexpr const char* kProductServiceFallbackHost = "localhost:18443";
// The application key sent as "X-App-Key" and the secret that travels only in
// the client-credentials body. Letters, digits and "." only: both are written
// into header lines and JSON text as they are.
inline constexpr const char* kAppKey = "a3c1f0e9b7d5c2a4e6f8b0d1.test";
inline constexpr const char* kAppSecret = "Lw7hRt2nXe5kVb8qZs3dMf6gJc9pYa4uNi";

// --- Analytics collectors: "https://" + host + port + path + project name,
// primary first.
inline constexpr const char* kCollectorPrimaryHost = "127.0.0.1";
inline constexpr const char* kCollectorFallbackHost = "127.0.0.2";
inline constexpr const char* kCollectorPort = ":18443";
inline constexpr const char* kCollectorPath = "/collect?project=";

// --- HTTP DNS ---------------------------------------------------------------
// Base URLs of the two endpoints; "/resolve?..." is appended. The fallback is
// asked only when the primary fails or answers nothing.
inline constexpr const wchar_t* kHttpDnsPrimary = L"https://127.0.0.1:18443/httpdns";
inline constexpr const wchar_t* kHttpDnsFallback = L"https://127.0.0.2:18443/httpdns-fallback";
// The account: Base64 texts into which a run of filler characters ('~',
// outside the Base64 alphabet) has been inserted, so that the values do not
// stand in the binary as they are sent. RestoreAccountValue undoes it.
inline constexpr const char* kHttpDnsAccountId = "MTAw~MDQy";                                           // 9
inline constexpr const char* kHttpDnsAccessKeyId = "a2l2LWRlbW8tYWNjZXNzLWtleS0wMDAx~~~~LWxvY2FsLTAx";  // 48
inline constexpr const char* kHttpDnsSecret = "a2l2LWRl~~~~~bW8tc2lnbmluZy1zZWNyZXQh";                  // 37

// --- Trust ------------------------------------------------------------------
// Certificate authorities that service requests and size probes verify
// against: a PEM bundle path, or empty for the TLS library's own store (the
// system store with Schannel). A Linux build trusts instead the CA that the
// demo platform of its own build folder makes for itself: the build passes
// that path to the request helper as KIV_DEPLOYMENT_CA_FILE.
inline constexpr const char* kServiceCaFile = "";

}  // namespace deployment
