#pragma once
// The current user's proxy settings, as Windows' Internet Settings hold them
// (a manual proxy with its bypass list, a proxy script's URL, automatic
// detection), and the proxies to try for one URL.
//
// Precedence, as Windows applies it: a proxy script (automatic detection
// first, then the configured script URL) answers when it gives an answer;
// otherwise the manual proxy, unless the bypass list names the URL's host;
// otherwise a direct connection.
//
// The win32 backend reads the settings with
// WinHttpGetIEProxyConfigForCurrentUser and asks WinHttpGetProxyForUrl for a
// script's answer. The sim backend reads the same values from its registry,
// HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings:
// ProxyEnable (DWORD), ProxyServer, ProxyOverride, AutoConfigURL and
// AutoDetect (DWORD); it fetches the script over HTTP (directly, never
// through a proxy) and runs it in a JavaScript engine bounded in time and
// memory. Automatic detection finds no script on the simulated machine.
#include <string>
#include <vector>

namespace platform {

struct ProxySettings {
  bool autoDetect = false;    // "Automatically detect settings" (WPAD)
  std::string autoConfigUrl;  // proxy script URL (UTF-8); empty: none
  std::string proxyServer;    // manual proxy: "host:port" or "http=a:1;https=b:2"; empty: none
  std::string bypassList;     // hosts that the manual proxy does not serve
};

// What to do for one URL: the proxies to try in order, as a proxy script
// names them ("PROXY host:port", "HTTPS host:port", "SOCKS host:port",
// "SOCKS5 host:port", "DIRECT"), never empty; and how that was decided,
// for the log (names the setting, and why a script gave no answer). Never
// holds credentials.
struct ProxyAnswer {
  std::vector<std::string> proxies;
  std::string source;
};

// The settings, read once per process (thread-safe).
ProxySettings CurrentProxySettings();
// Reads them again at the next use (tests change the machine between cases).
void ReloadProxySettings();

// The answer for `url` (UTF-8) under the current settings. A script is
// fetched once per process and run on every call: callers cache per host.
ProxyAnswer ProxiesForUrl(const std::string& url);

// The rules of the manual settings, the same on every backend.

// What of a URL the rules look at: the scheme (lower case), the host (lower
// case; without brackets, user information or port) and the port (the
// scheme's default when the URL names none).
struct ProxyTarget {
  std::string scheme;
  std::string host;
  int port = 0;
};
ProxyTarget ProxyTargetOf(const std::string& url);
//
// The proxies that `proxyServer` names for `scheme` ("http", "https"):
// entries separated by ";" or white space, each "[scheme=][scheme://]host[:port]"
// (port 80 when missing). Entries for the scheme come first in their order,
// then entries without a scheme; with neither, a "socks=" entry as
// "SOCKS host:port". Empty when nothing applies.
std::vector<std::string> ManualProxies(const std::string& proxyServer, const std::string& scheme);
// Whether `bypassList` sends `host` (a name or dotted address; `port` the
// URL's port) past the proxy. Entries separated by ";", "," or white space,
// matched whole and without regard to case, "*" matching any run of
// characters: "[scheme://]pattern[:port]"; "<local>" is any name without a
// dot. Loopback ("localhost", "127.*", "::1") is always bypassed unless the
// list holds "<-loopback>".
bool BypassesProxy(const std::string& bypassList, const std::string& scheme, const std::string& host, int port);
// A script's answer ("PROXY a:8080; DIRECT") as its entries, each as
// "KEYWORD host:port" or "DIRECT" (keyword in capitals, spaces squeezed);
// empty entries are dropped.
std::vector<std::string> ParseProxyAnswer(const std::string& text);

// Backends.
ProxySettings ReadProxySettings();
// The proxy script's answer for `url` (whose parts are `target`); empty
// with the reason in *why when there is none (no script found, fetch
// failed, the script failed).
std::vector<std::string> ScriptProxies(const ProxySettings& settings, const std::string& url, const ProxyTarget& target,
                                       std::string* why);

}  // namespace platform
