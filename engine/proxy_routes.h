#pragma once
// The system's proxy settings (platform/proxy_settings.h) applied to libcurl:
// the one place that sets a handle's proxy, for every request the engine and
// the layers above make.
//
// Each URL's host (scheme, host and port) is asked once per process; its
// answer and how it was decided are logged once. The entries become routes
// in the system's order: "PROXY"/"HTTP" an HTTP proxy ("https" URLs through
// a CONNECT tunnel, so certificates are checked end to end as without a
// proxy), "HTTPS" an HTTPS proxy (when this libcurl has them), "SOCKS" and
// "SOCKS4" SOCKS4a, "SOCKS5" SOCKS5 with the name resolved by the proxy,
// "DIRECT" no proxy (and no proxy from the environment either). Other
// entries are logged and skipped.
//
// A proxy that can not be reached (refused, unknown, no connection within
// the time limit, a failed proxy handshake) hands the request to the next
// route, and is tried after the others by later requests until it answers
// again. A proxy that asks for authentication gets the system's integrated
// authentication (NTLM, Negotiate) where libcurl has Windows' SSPI;
// otherwise, or when that is refused, the request fails with a log line.
// Credentials never reach the log.
#include <curl/curl.h>

#include <string>
#include <vector>

namespace ns_VYN {

struct ProxyRoute {
  std::string curlProxy;  // libcurl's proxy URL; empty: a direct connection
  std::string name;       // the system's entry, for the log, without credentials
  bool operator==(const ProxyRoute&) const = default;
};

// One entry of the system's answer as a route; false, with the reason in
// *why, for an entry this libcurl can not use.
bool RouteOf(const std::string& entry, ProxyRoute* route, std::string* why);

// The routes for `url` in the order to try them; empty (logged) when the
// system names only proxies that can not be used.
std::vector<ProxyRoute> ProxyRoutesFor(const std::string& url);

// True when `url` goes only direct: its host's addresses are then the
// engine's to pin. Through a proxy the proxy resolves the name.
bool GoesDirect(const std::string& url);

// curl_easy_perform of `curl`, whose URL is `url`, through its routes in
// turn until one reaches its proxy (or is direct); the last result.
CURLcode PerformThroughProxies(CURL* curl, const std::string& url);

// `text` with the user information of every "user:password@" taken out.
std::string WithoutCredentials(const std::string& text);

// Forgets every host's answer and every unreachable proxy (tests change
// the machine's settings between cases).
void ForgetProxyRoutesForTesting();

}  // namespace ns_VYN
