// The current user's proxy settings through WinHTTP: the settings as the
// Internet Options hold them, and a proxy script's answer (found by
// automatic detection or at the configured URL) from WinHttpGetProxyForUrl,
// which fetches and runs the script itself.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>

#include "platform/codepage.h"
#include "platform/proxy_settings.h"

namespace platform {
namespace {

std::string Utf8Of(const wchar_t* text) {
  std::string utf8;
  if (text) WideToMultiByte(kCodePageUtf8, text, &utf8);
  return utf8;
}

std::wstring WideOf(const std::string& utf8) {
  std::wstring text;
  MultiByteToWide(kCodePageUtf8, utf8, &text);
  return text;
}

// The texts WinHTTP hands out belong to the caller, who frees them with GlobalFree.
std::string TakeText(LPWSTR text) {
  std::string utf8 = Utf8Of(text);
  if (text) GlobalFree(text);
  return utf8;
}

// WinHTTP's list of proxies for the answer ("a:1;b:2", "DIRECT" kept where
// it stands) as entries for `scheme`.
std::vector<std::string> EntriesOf(const std::string& list, const std::string& scheme) {
  std::vector<std::string> entries;
  size_t start = 0;
  while (start < list.size()) {
    const size_t end = std::min(list.find_first_of("; \t", start), list.size());
    const std::string token = list.substr(start, end - start);
    if (token == "DIRECT") {
      entries.push_back(token);
    } else if (!token.empty()) {
      for (std::string& entry : ManualProxies(token, scheme)) entries.push_back(std::move(entry));
    }
    start = end + 1;
  }
  return entries;
}

// Automatic detection that found no script is not tried again by this
// process: every host would otherwise wait for the same search.
std::atomic<bool> detectionFailed{false};

}  // namespace

ProxySettings ReadProxySettings() {
  ProxySettings settings;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config = {};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return settings;
  settings.autoDetect = config.fAutoDetect != FALSE;
  settings.autoConfigUrl = TakeText(config.lpszAutoConfigUrl);
  settings.proxyServer = TakeText(config.lpszProxy);
  settings.bypassList = TakeText(config.lpszProxyBypass);
  return settings;
}

std::vector<std::string> ScriptProxies(const ProxySettings& settings, const std::string& url, const ProxyTarget& target,
                                       std::string* why) {
  const bool detect = settings.autoDetect && !detectionFailed;
  if (!detect && settings.autoConfigUrl.empty()) {
    *why = "automatic detection found no proxy script";
    return {};
  }
  HINTERNET session = WinHttpOpen(L"KIV", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (!session) {
    *why = "no WinHTTP session to ask the proxy script, error " + std::to_string(GetLastError());
    return {};
  }
  const std::wstring scriptUrl = WideOf(settings.autoConfigUrl);
  WINHTTP_AUTOPROXY_OPTIONS options = {};
  if (detect) {
    options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
    options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  }
  if (!scriptUrl.empty()) {
    options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
    options.lpszAutoConfigUrl = scriptUrl.c_str();
  }
  // A script server that asks who we are gets the user's logon.
  options.fAutoLogonIfChallenged = TRUE;
  WINHTTP_PROXY_INFO info = {};
  const BOOL answered = WinHttpGetProxyForUrl(session, WideOf(url).c_str(), &options, &info);
  const DWORD error = GetLastError();
  WinHttpCloseHandle(session);
  if (!answered) {
    if (error == ERROR_WINHTTP_AUTODETECTION_FAILED) detectionFailed = true;
    *why = (settings.autoConfigUrl.empty() ? "automatic detection found no proxy script"
                                           : "the proxy script gave no answer") +
           std::string(", error ") + std::to_string(error);
    return {};
  }
  const std::string proxies = TakeText(info.lpszProxy);
  const std::string bypass = TakeText(info.lpszProxyBypass);
  if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NO_PROXY || proxies.empty() ||
      (!bypass.empty() && BypassesProxy(bypass, target.scheme, target.host, target.port))) {
    return {"DIRECT"};
  }
  std::vector<std::string> entries = EntriesOf(proxies, target.scheme);
  if (entries.empty()) *why = "the proxy script named no proxy for " + target.scheme;
  return entries;
}

}  // namespace platform
