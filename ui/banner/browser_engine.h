#pragma once
// The browser behind a CWebBrowserExUI, one for each backend: on the
// simulated machine a fetcher that loads the page over HTTP with libcurl and
// knows the functions its script defines; on Windows the system's WebBrowser
// control, hosted in a child of the toolkit window.
#include <memory>
#include <string>

namespace banner {

class CWebBrowserExUI;

class BrowserEngine {
 public:
  virtual ~BrowserEngine() = default;
  // Starts loading `url` (any thread); the result comes as the control's
  // DocumentComplete or NavigateError. False when nothing could be started
  // (NavigateError has then been raised).
  virtual bool Navigate(const std::wstring& url) = 0;
  // Loads the current page again (once it has loaded, when it is loading).
  virtual void Refresh() = 0;
  // Calls the page's script function `name` with one text argument (UI
  // thread). False, with the reason in *errorDescription when known, when
  // there is no document, no such function or the script failed.
  virtual bool InvokePageFunction(const std::wstring& name, const std::wstring& argument,
                                  std::wstring* errorDescription) = 0;
  // Follows the control's position and visibility (UI thread).
  virtual void Place() {}
};

std::unique_ptr<BrowserEngine> MakeBrowserEngine(CWebBrowserExUI& control);

}  // namespace banner
