// The proxy rules of the manual settings and the precedence of the
// settings; the same on every backend.
#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/proxy_settings.h"

namespace platform {
namespace {

std::mutex settingsMutex;
ProxySettings currentSettings;  // guarded by settingsMutex
bool settingsRead = false;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

int DefaultPort(const std::string& scheme) { return scheme == "https" ? 443 : 80; }

// Only digits make a port; anything else is no port.
int PortOf(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoi(text);
}

std::vector<std::string> SplitAt(const std::string& text, const char* separators) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find_first_of(separators, start), text.size());
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Whole-text match, "*" matching any run of characters, case already folded.
bool GlobMatches(const std::string& pattern, const std::string& text) {
  size_t p = 0, t = 0, starP = std::string::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (starP != std::string::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool IsLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || GlobMatches("127.*", host);
}

// One bypass entry: "[scheme://]pattern[:port]".
bool EntryMatches(std::string entry, const ProxyTarget& target) {
  if (entry == "<local>") return target.host.find('.') == std::string::npos && target.host.find(':') == std::string::npos;
  if (size_t schemeEnd = entry.find("://"); schemeEnd != std::string::npos) {
    if (entry.substr(0, schemeEnd) != target.scheme) return false;
    entry.erase(0, schemeEnd + 3);
  }
  const size_t colon = entry.rfind(':');
  if (colon != std::string::npos && entry.find(':') == colon && PortOf(entry.substr(colon + 1)) != 0) {
    if (PortOf(entry.substr(colon + 1)) != target.port) return false;
    entry.erase(colon);
  }
  return GlobMatches(entry, target.host);
}

// "host[:port]" of a manual entry, with a scheme prefix taken off and port 80 added.
std::string ServerOf(std::string entry) {
  if (size_t schemeEnd = entry.find("://"); schemeEnd != std::string::npos) entry.erase(0, schemeEnd + 3);
  while (!entry.empty() && entry.back() == '/') entry.pop_back();
  if (entry.empty()) return entry;
  const size_t colon = entry.rfind(':');
  const bool hasPort = colon != std::string::npos && entry.find(']', colon) == std::string::npos;
  return hasPort ? entry : entry + ":80";
}

}  // namespace

ProxyTarget ProxyTargetOf(const std::string& url) {
  ProxyTarget target;
  const size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return target;
  target.scheme = Lower(url.substr(0, schemeEnd));
  std::string authority = url.substr(schemeEnd + 3, url.find_first_of("/?#", schemeEnd + 3) - schemeEnd - 3);
  if (size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  size_t portColon = std::string::npos;
  if (!authority.empty() && authority.front() == '[') {  // [::1]:8080
    const size_t close = authority.find(']');
    target.host = authority.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    if (close != std::string::npos && close + 1 < authority.size() && authority[close + 1] == ':') portColon = close + 1;
  } else {
    portColon = authority.rfind(':');
    target.host = authority.substr(0, portColon);
  }
  target.port = portColon == std::string::npos ? 0 : PortOf(authority.substr(portColon + 1));
  if (target.port == 0) target.port = DefaultPort(target.scheme);
  target.host = Lower(target.host);
  return target;
}

std::vector<std::string> ManualProxies(const std::string& proxyServer, const std::string& scheme) {
  std::vector<std::string> forScheme, forAll, socks;
  const std::string wanted = Lower(scheme);
  for (const std::string& entry : SplitAt(proxyServer, "; \t\r\n")) {
    const size_t equals = entry.find('=');
    const std::string server = ServerOf(equals == std::string::npos ? entry : entry.substr(equals + 1));
    if (server.empty()) continue;
    if (equals == std::string::npos) {
      forAll.push_back("PROXY " + server);
      continue;
    }
    const std::string entryScheme = Lower(entry.substr(0, equals));
    if (entryScheme == wanted) forScheme.push_back("PROXY " + server);
    if (entryScheme == "socks") socks.push_back("SOCKS " + server);
  }
  forScheme.insert(forScheme.end(), forAll.begin(), forAll.end());
  return forScheme.empty() ? socks : forScheme;
}

bool BypassesProxy(const std::string& bypassList, const std::string& scheme, const std::string& host, int port) {
  const ProxyTarget target{Lower(scheme), Lower(host), port};
  const std::vector<std::string> entries = SplitAt(Lower(bypassList), "; ,\t\r\n");
  const bool loopbackThroughProxy = std::find(entries.begin(), entries.end(), "<-loopback>") != entries.end();
  if (!loopbackThroughProxy && IsLoopback(target.host)) return true;
  return std::any_of(entries.begin(), entries.end(),
                     [&target](const std::string& entry) { return EntryMatches(entry, target); });
}

std::vector<std::string> ParseProxyAnswer(const std::string& text) {
  std::vector<std::string> proxies;
  for (const std::string& entry : SplitAt(text, ";")) {
    std::vector<std::string> words = SplitAt(entry, " \t\r\n");
    if (words.empty()) continue;
    std::string keyword = words[0];
    std::transform(keyword.begin(), keyword.end(), keyword.begin(), [](unsigned char c) { return std::toupper(c); });
    std::string line = keyword;
    for (size_t i = 1; i < words.size(); ++i) line += " " + words[i];
    proxies.push_back(line);
  }
  return proxies;
}

ProxySettings CurrentProxySettings() {
  std::lock_guard<std::mutex> lock(settingsMutex);
  if (!settingsRead) {
    currentSettings = ReadProxySettings();
    settingsRead = true;
  }
  return currentSettings;
}

void ReloadProxySettings() {
  std::lock_guard<std::mutex> lock(settingsMutex);
  settingsRead = false;
}

ProxyAnswer ProxiesForUrl(const std::string& url) {
  const ProxySettings settings = CurrentProxySettings();
  ProxyAnswer answer;
  std::string why;
  const ProxyTarget target = ProxyTargetOf(url);
  if (settings.autoDetect || !settings.autoConfigUrl.empty()) {
    answer.proxies = ScriptProxies(settings, url, target, &why);
    if (!answer.proxies.empty()) {
      answer.source = settings.autoConfigUrl.empty() ? "detected proxy script" : "proxy script " + settings.autoConfigUrl;
      return answer;
    }
    why += "; ";
  }
  if (settings.proxyServer.empty()) {
    answer.source = why + "no proxy set";
  } else if (BypassesProxy(settings.bypassList, target.scheme, target.host, target.port)) {
    answer.source = why + "bypass list";
  } else {
    answer.proxies = ManualProxies(settings.proxyServer, target.scheme);
    answer.source = why + (answer.proxies.empty() ? "no manual proxy for " + target.scheme : "manual proxy");
  }
  if (answer.proxies.empty()) answer.proxies = {"DIRECT"};
  return answer;
}

}  // namespace platform
