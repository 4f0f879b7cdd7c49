// The simulated machine's proxy settings: its registry's Internet Settings,
// and the proxy script fetched with libcurl and run by duktape.
#include <curl/curl.h>

#include <map>
#include <mutex>

#include "platform/proxy_settings.h"
#include "platform/registry.h"
#include "platform/sim/machine.h"
#include "platform/sim/proxy_script.h"
#include "platform/win_error.h"

namespace platform {
namespace {

constexpr wchar_t kInternetSettings[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr size_t kMaxScript = 1u << 20;
constexpr long kFetchSeconds = 5;

std::string TextValue(RegKey& key, const wchar_t* name) {
  RegValue value;
  if (key.QueryValue(name, &value, 64 * 1024) != kErrorSuccess) return std::string();
  if (value.type != kRegSz && value.type != kRegExpandSz) return std::string();
  return sim::Utf8Of(RegValueText(value));
}

bool DwordValue(RegKey& key, const wchar_t* name) {
  RegValue value;
  uint32_t number = 0;
  return key.QueryValue(name, &value, 64) == kErrorSuccess && RegValueDword(value, &number) && number != 0;
}

size_t Collect(char* data, size_t size, size_t count, void* target) {
  auto* script = static_cast<std::string*>(target);
  if (script->size() + size * count > kMaxScript) return 0;  // ends the transfer
  script->append(data, size * count);
  return size * count;
}

struct FetchedScript {
  bool ok = false;
  std::string text;  // the script, or why there is none
};

// As Windows does, the script itself is fetched without a proxy.
FetchedScript Fetch(const std::string& url) {
  FetchedScript fetched;
  CURL* curl = curl_easy_init();
  if (!curl) {
    fetched.text = "no handle to fetch the script";
    return fetched;
  }
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kFetchSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kFetchSeconds);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  fetched.ok = code == CURLE_OK;
  fetched.text = fetched.ok ? body : "the script could not be fetched: " + std::string(curl_easy_strerror(code));
  return fetched;
}

// Each script URL is fetched once per process.
FetchedScript ScriptOnce(const std::string& url) {
  static std::mutex mutex;
  static std::map<std::string, FetchedScript> scripts;
  std::lock_guard<std::mutex> lock(mutex);
  auto known = scripts.find(url);
  if (known == scripts.end()) known = scripts.emplace(url, Fetch(url)).first;
  return known->second;
}

}  // namespace

ProxySettings ReadProxySettings() {
  ProxySettings settings;
  std::unique_ptr<RegKey> key;
  if (OpenRegKey(RegRoot::kCurrentUser, kInternetSettings, kRegRead, RegView::kDefault, false, &key) != kErrorSuccess)
    return settings;
  settings.autoDetect = DwordValue(*key, L"AutoDetect");
  settings.autoConfigUrl = TextValue(*key, L"AutoConfigURL");
  if (DwordValue(*key, L"ProxyEnable")) {
    settings.proxyServer = TextValue(*key, L"ProxyServer");
    settings.bypassList = TextValue(*key, L"ProxyOverride");
  }
  return settings;
}

std::vector<std::string> ScriptProxies(const ProxySettings& settings, const std::string& url, const ProxyTarget& target,
                                       std::string* why) {
  if (settings.autoConfigUrl.empty()) {
    *why = "automatic detection found no proxy script (no WPAD server on this machine)";
    return {};
  }
  const FetchedScript script = ScriptOnce(settings.autoConfigUrl);
  if (!script.ok) {
    *why = script.text;
    return {};
  }
  std::string answer;
  if (!sim::RunProxyScript(script.text, url, target.host, {}, &answer, why)) return {};
  std::vector<std::string> proxies = ParseProxyAnswer(answer);
  if (proxies.empty()) *why = "the script answered nothing";
  return proxies;
}

}  // namespace platform
