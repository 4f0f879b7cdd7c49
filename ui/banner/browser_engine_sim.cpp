#include "ui/banner/browser_engine_sim.h"

#include <curl/curl.h>

#include <utility>

#include "engine/curl_global.h"
#include "engine/http_request.h"
#include "engine/proxy_routes.h"
#include "system/log.h"
#include "system/text_convert.h"
#include "ui/banner/web_browser_ex.h"

namespace banner {
namespace {

constexpr long kConnectSeconds = 5;
constexpr long kLoadSeconds = 15;

struct Transfer {
  std::string body;
  bool tooLong = false;
  const std::atomic<uint64_t>* generation;
  uint64_t mine;
  const std::atomic<bool>* stopping;
};

size_t KeepBody(char* data, size_t size, size_t count, void* target) {
  auto* transfer = static_cast<Transfer*>(target);
  if (transfer->body.size() + size * count > SimBrowserEngine::kMaxPageBytes) {
    transfer->tooLong = true;
    return 0;  // ends the transfer
  }
  transfer->body.append(data, size * count);
  return size * count;
}

// A newer navigation or the control's end stops the transfer.
int KeepGoing(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* transfer = static_cast<const Transfer*>(target);
  return (*transfer->generation != transfer->mine || *transfer->stopping) ? 1 : 0;
}

bool IsWebUrl(const std::wstring& url) {
  const std::wstring lower = [&] {
    std::wstring text = url.substr(0, 8);
    for (wchar_t& c : text) c = static_cast<wchar_t>(towlower(c));
    return text;
  }();
  return lower.rfind(L"http://", 0) == 0 || lower.rfind(L"https://", 0) == 0;
}

// Whether the page's script defines `name` as a function.
bool DefinesFunction(const std::string& document, const std::string& name) {
  const std::string declaration = "function " + name;
  for (size_t at = document.find(declaration); at != std::string::npos; at = document.find(declaration, at + 1)) {
    size_t next = at + declaration.size();
    while (next < document.size() && document[next] == ' ') ++next;
    if (next < document.size() && document[next] == '(') return true;
  }
  return false;
}

}  // namespace

SimBrowserEngine::~SimBrowserEngine() {
  stopping_ = true;
  std::vector<std::unique_ptr<Fetch>> fetches;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    fetches.swap(fetches_);
  }
  for (auto& fetch : fetches) fetch->thread.join();
}

bool SimBrowserEngine::Navigate(const std::wstring& url) { return StartLoad(url, false); }

bool SimBrowserEngine::StartLoad(const std::wstring& url, bool reload) {
  const uint64_t generation = ++generation_;
  const bool fetched = IsWebUrl(url);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    url_ = url;
    if (!reload) {
      document_.clear();
      loaded_ = url == L"about:blank";
    }
    loading_ = fetched;
    refreshAfterLoad_ = false;
  }
  if (url == L"about:blank") {
    control_.RaiseDocumentComplete(url);
    return true;
  }
  if (!fetched) {
    control_.RaiseNavigateError(url, true, -static_cast<int>(CURLE_UNSUPPORTED_PROTOCOL));
    return false;
  }
  ReapFinished();
  auto fetch = std::make_unique<Fetch>();
  Fetch* started = fetch.get();
  std::lock_guard<std::mutex> lock(mutex_);
  fetches_.push_back(std::move(fetch));
  started->thread = std::thread([this, url, generation, started] {
    Load(url, generation);
    started->done = true;
  });
  return true;
}

void SimBrowserEngine::Refresh() {
  std::wstring url;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (loading_) {
      refreshAfterLoad_ = true;
      return;
    }
    url = url_;
  }
  if (!url.empty()) StartLoad(url, true);
}

void SimBrowserEngine::Load(const std::wstring& url, uint64_t generation) {
  ns_VYN::EnsureCurlGlobalInit();
  Transfer transfer{std::string(), false, &generation_, generation, &stopping_};
  CURLcode code = CURLE_FAILED_INIT;
  long status = 0;
  if (CURL* curl = curl_easy_init()) {
    const std::string target = WideToUtf8Strict(url);
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kLoadSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const std::string caFile = ns_VYN::ServiceCaFile();
    if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, KeepBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, KeepGoing);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    code = ns_VYN::PerformThroughProxies(curl, target);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
  }
  // An abandoned navigation reports nothing: the newer one speaks for the control.
  if (!Current(generation) || stopping_) return;
  if (code != CURLE_OK || status >= 400) {
    Log(2, "[WARN] browser, page load failed, curl=[%d], http=[%ld], too long=[%d].", static_cast<int>(code), status,
        transfer.tooLong ? 1 : 0);
    control_.RaiseNavigateError(url, true, code != CURLE_OK ? -static_cast<int>(code) : static_cast<int>(status));
  } else {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!Current(generation)) return;
      document_ = std::move(transfer.body);
      loaded_ = true;
    }
    control_.RaiseDocumentComplete(url);
  }
  // Ended after the event: a Refresh that came while the page was loading
  // (the owner setting its data, say) loads it once more, so its
  // completion is seen with what the owner did meanwhile.
  bool again;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Current(generation)) return;
    loading_ = false;
    again = std::exchange(refreshAfterLoad_, false);
  }
  if (again) StartLoad(url, true);
}

bool SimBrowserEngine::InvokePageFunction(const std::wstring& name, const std::wstring& argument,
                                          std::wstring* errorDescription) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!loaded_) {
    *errorDescription = L"no document is loaded";
    return false;
  }
  if (!DefinesFunction(document_, WideToUtf8Strict(name))) {
    *errorDescription = L"'" + name + L"' is undefined";
    return false;
  }
  calls_.emplace_back(name, argument);
  return true;
}

std::vector<std::pair<std::wstring, std::wstring>> SimBrowserEngine::PageCalls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

std::string SimBrowserEngine::Document() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return document_;
}

void SimBrowserEngine::ReapFinished() {
  std::vector<std::unique_ptr<Fetch>> finished;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = fetches_.begin(); it != fetches_.end();) {
      if ((*it)->done && (*it)->thread.get_id() != std::this_thread::get_id()) {
        finished.push_back(std::move(*it));
        it = fetches_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& fetch : finished) fetch->thread.join();
}

std::unique_ptr<BrowserEngine> MakeBrowserEngine(CWebBrowserExUI& control) {
  return std::make_unique<SimBrowserEngine>(control);
}

}  // namespace banner
