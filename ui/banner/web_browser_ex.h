#pragma once
// The toolkit control for the layout tag "WebBrowserEx": an embedded web page
// with the script bridge. Page script reaches the control's external object
// as `window.external`; its "TWClientFunction" is answered by the bridge
// (script_bridge.h). The window that owns the control gives it an event
// handler and drives it: Navigate and Refresh from any thread,
// InvokePageFunction and Place on the UI thread.
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "ui/banner/browser_engine.h"
#include "ui/banner/browser_event_handler.h"
#include "ui/toolkit/control.h"

namespace banner {

class CWebBrowserExUI : public toolkit::Control {
 public:
  static constexpr std::wstring_view kTag = L"WebBrowserEx";
  static constexpr std::wstring_view kClassName = L"WebBrowserExUI";

  CWebBrowserExUI();
  ~CWebBrowserExUI() override;

  // The control for a layout tag: a new CWebBrowserExUI for "WebBrowserEx"
  // (any case), nullptr for every other tag. For a window's CreateControl.
  static std::unique_ptr<toolkit::Control> CreateForTag(const std::wstring& kind);

  // The handler outlives the control or is reset to nullptr first; the
  // reset returns once the events in flight on other threads (a page's fetch
  // ends on a thread of its own) are done with it.
  void SetEventHandler(CWebBrowserEventHandler* handler);
  HostUi HostUiInfo() const;

  bool Navigate(const std::wstring& url);
  // The address last navigated to.
  std::wstring LocationUrl() const;
  void Refresh();
  // A text the owner keeps with the control ("banner", "protocol").
  void SetUserData(const std::wstring& data);
  std::wstring UserData() const;
  // Calls a function of the loaded page's script with one text argument.
  bool InvokePageFunction(const std::wstring& name, const std::wstring& argument,
                          std::wstring* errorDescription = nullptr);
  // Follows the control's position and visibility after the window changed
  // them (the Windows browser is a child window of its own).
  void Place();

  // The external object, as page script reaches it: the id of a name, and a
  // call by id. A call of kDispIdClientFunction with at least one argument
  // gives the bridge's answer; any other call is not the bridge's
  // (nullopt: the base dispatch answers it).
  static int ExternalDispId(std::wstring_view name);
  std::optional<std::wstring> InvokeExternal(int dispId, const std::vector<std::wstring>& arguments);

  // Called by the engine.
  void RaiseNavigateError(const std::wstring& url, bool topLevel, int status);
  void RaiseDocumentComplete(const std::wstring& url);
  BrowserEngine& Engine() { return *engine_; }

 private:
  // Held shared for the length of one event, exclusively to change handler_.
  mutable std::shared_mutex handlerMutex_;
  CWebBrowserEventHandler* handler_ = nullptr;
  mutable std::mutex userDataMutex_;  // userData_, location_
  std::wstring userData_;
  std::wstring location_;
  std::unique_ptr<BrowserEngine> engine_;
};

}  // namespace banner
