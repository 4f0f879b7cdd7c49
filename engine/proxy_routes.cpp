#include "engine/proxy_routes.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "engine/url_parts.h"
#include "platform/proxy_settings.h"
#include "system/log.h"

namespace ns_VYN {
namespace {

std::mutex routesMutex;
std::map<std::string, std::vector<ProxyRoute>> routesByHost;  // "scheme://host[:port]"
std::set<std::string> unreachable;                             // curlProxy texts

bool HasFeature(int feature) { return (curl_version_info(CURLVERSION_NOW)->features & feature) != 0; }

// Windows' integrated authentication, which libcurl gives with SSPI and an
// empty user name and password.
bool HasIntegratedAuthentication() { return HasFeature(CURL_VERSION_SSPI); }

std::string JoinNames(const std::vector<ProxyRoute>& routes) {
  std::string text;
  for (const ProxyRoute& route : routes) text += (text.empty() ? "" : "; ") + route.name;
  return text;
}

std::vector<ProxyRoute> AskSystem(const std::string& url, const std::string& key) {
  const platform::ProxyAnswer answer = platform::ProxiesForUrl(url);
  std::vector<ProxyRoute> routes;
  for (const std::string& entry : answer.proxies) {
    ProxyRoute route;
    std::string why;
    if (RouteOf(entry, &route, &why)) {
      routes.push_back(route);
    } else {
      Log(2, "[WARN] proxy, host=[%s], entry=[%s] skipped: %s.", key.c_str(), WithoutCredentials(entry).c_str(),
          why.c_str());
    }
  }
  if (routes.empty()) {
    Log(1, "[ERROR] proxy, host=[%s], no usable proxy among the system's, from=[%s].", key.c_str(),
        WithoutCredentials(answer.source).c_str());
  } else {
    Log(3, "[INFO] proxy, host=[%s], routes=[%s], from=[%s].", key.c_str(), JoinNames(routes).c_str(),
        WithoutCredentials(answer.source).c_str());
  }
  return routes;
}

// No connection to the proxy was made: the next route may do better.
bool ProxyNotReached(CURL* curl, CURLcode code) {
  if (code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_COULDNT_CONNECT || code == CURLE_PROXY) return true;
  curl_off_t connected = 0;
  return code == CURLE_OPERATION_TIMEDOUT && curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected) == CURLE_OK &&
         connected == 0;
}

void Remember(const ProxyRoute& route, bool reached) {
  std::lock_guard<std::mutex> lock(routesMutex);
  if (reached) {
    unreachable.erase(route.curlProxy);
  } else {
    unreachable.insert(route.curlProxy);
  }
}

void Apply(CURL* curl, const ProxyRoute& route) {
  // An empty text is no proxy at all, not even one from the environment.
  curl_easy_setopt(curl, CURLOPT_PROXY, route.curlProxy.c_str());
  if (!route.curlProxy.empty() && HasIntegratedAuthentication()) {
    curl_easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_NTLM | CURLAUTH_NEGOTIATE));
    curl_easy_setopt(curl, CURLOPT_PROXYUSERPWD, ":");
  }
}

void LogRefusedAuthentication(CURL* curl, const ProxyRoute& route) {
  long tunnel = 0, status = 0;
  curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &tunnel);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (tunnel != 407 && status != 407) return;
  Log(1, "[ERROR] proxy, [%s] asks for authentication, %s.", route.name.c_str(),
      HasIntegratedAuthentication() ? "the system's integrated authentication was refused"
                                    : "which this installer can not give");
}

}  // namespace

bool RouteOf(const std::string& entry, ProxyRoute* route, std::string* why) {
  const size_t space = entry.find(' ');
  const std::string keyword = entry.substr(0, space);
  const std::string server = space == std::string::npos ? std::string() : entry.substr(space + 1);
  route->name = WithoutCredentials(entry);
  if (keyword == "DIRECT") {
    route->curlProxy.clear();
    return true;
  }
  static const std::map<std::string, std::string> kSchemes = {{"PROXY", "http://"},    {"HTTP", "http://"},
                                                              {"HTTPS", "https://"},   {"SOCKS", "socks4a://"},
                                                              {"SOCKS4", "socks4a://"}, {"SOCKS5", "socks5h://"}};
  const auto scheme = kSchemes.find(keyword);
  if (scheme == kSchemes.end()) {
    *why = "an unknown kind of proxy";
    return false;
  }
  if (server.empty() || server.find_first_of(" /") != std::string::npos) {
    *why = "no proxy address";
    return false;
  }
  if (keyword == "HTTPS" && !HasFeature(CURL_VERSION_HTTPS_PROXY)) {
    *why = "this build has no HTTPS proxies";
    return false;
  }
  route->curlProxy = scheme->second + server;
  return true;
}

std::vector<ProxyRoute> ProxyRoutesFor(const std::string& url) {
  UrlParts parts;
  SplitUrl(url, &parts);
  const std::string key = parts.scheme + "://" + parts.host;
  std::lock_guard<std::mutex> lock(routesMutex);
  auto known = routesByHost.find(key);
  if (known == routesByHost.end()) known = routesByHost.emplace(key, AskSystem(url, key)).first;
  std::vector<ProxyRoute> routes = known->second;
  std::stable_partition(routes.begin(), routes.end(),
                        [](const ProxyRoute& route) { return !unreachable.count(route.curlProxy); });
  return routes;
}

bool GoesDirect(const std::string& url) {
  const std::vector<ProxyRoute> routes = ProxyRoutesFor(url);
  return routes.size() == 1 && routes.front().curlProxy.empty();
}

CURLcode PerformThroughProxies(CURL* curl, const std::string& url) {
  const std::vector<ProxyRoute> routes = ProxyRoutesFor(url);
  CURLcode code = CURLE_COULDNT_RESOLVE_PROXY;
  for (size_t i = 0; i < routes.size(); ++i) {
    Apply(curl, routes[i]);
    code = curl_easy_perform(curl);
    if (routes[i].curlProxy.empty()) return code;
    const bool reached = !ProxyNotReached(curl, code);
    Remember(routes[i], reached);
    if (reached) {
      LogRefusedAuthentication(curl, routes[i]);
      return code;
    }
    Log(1, "[ERROR] proxy, [%s] could not be reached, code=[%d][%s]%s.", routes[i].name.c_str(), static_cast<int>(code),
        curl_easy_strerror(code), i + 1 < routes.size() ? ", trying the next" : "");
  }
  return code;
}

std::string WithoutCredentials(const std::string& text) {
  std::string clean;
  size_t taken = 0;  // text before this is in `clean`
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
    const size_t separator = text.find_last_of(" /=;", at);
    const size_t start = separator == std::string::npos || separator < taken ? taken : separator + 1;
    clean += text.substr(taken, start - taken);
    taken = at + 1;
  }
  return clean + text.substr(taken);
}

void ForgetProxyRoutesForTesting() {
  std::lock_guard<std::mutex> lock(routesMutex);
  routesByHost.clear();
  unreachable.clear();
  platform::ReloadProxySettings();
}

}  // namespace ns_VYN
