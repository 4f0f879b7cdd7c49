#pragma once
// The simulated machine's browser: the page really comes over HTTP (libcurl,
// one transfer per navigation on a thread of its own), so a banner whose host
// fails, refuses or answers an error status is absent for real. The script is
// not run: the functions the page defines ("function Name(") are what
// InvokePageFunction can reach, and every call that reaches one is kept, so a
// test sees what the page's handler received.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ui/banner/browser_engine.h"

namespace banner {

class SimBrowserEngine : public BrowserEngine {
 public:
  // The largest page kept; a longer one fails to load.
  static constexpr size_t kMaxPageBytes = 4 << 20;

  explicit SimBrowserEngine(CWebBrowserExUI& control) : control_(control) {}
  ~SimBrowserEngine() override;

  bool Navigate(const std::wstring& url) override;
  void Refresh() override;
  bool InvokePageFunction(const std::wstring& name, const std::wstring& argument,
                          std::wstring* errorDescription) override;

  // The calls that reached the page's functions: (name, argument).
  std::vector<std::pair<std::wstring, std::wstring>> PageCalls() const;
  // The loaded document (UTF-8 as served); empty while none is loaded.
  std::string Document() const;

 private:
  struct Fetch {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  // Navigate's work; a reload keeps the current document until the new
  // one has arrived, as a browser's refresh does.
  bool StartLoad(const std::wstring& url, bool reload);
  void Load(const std::wstring& url, uint64_t generation);
  bool Current(uint64_t generation) const { return generation_ == generation; }
  void ReapFinished();

  CWebBrowserExUI& control_;
  std::atomic<uint64_t> generation_{0};  // a newer navigation abandons the older ones
  std::atomic<bool> stopping_{false};

  mutable std::mutex mutex_;  // everything below
  std::wstring url_;
  bool loaded_ = false;
  bool loading_ = false;
  bool refreshAfterLoad_ = false;  // a Refresh came while loading
  std::string document_;
  std::vector<std::pair<std::wstring, std::wstring>> calls_;
  std::vector<std::unique_ptr<Fetch>> fetches_;
};

}  // namespace banner
