#pragma once
// What a browser control tells its owner: navigation errors, completed
// documents and the page's calls of the external object, and what it asks:
// the host flags and context-menu rule for its page.
//
// Threads: on Windows the events arrive on the UI thread (the browser's
// apartment); on the simulated machine on the control's fetch thread. Keep
// handlers to flags, logging and posted messages.
#include <string>

#include "ui/banner/host_ui.h"

namespace banner {

class CWebBrowserExUI;

class CWebBrowserEventHandler {
 public:
  virtual ~CWebBrowserEventHandler() = default;

  // A navigation of the control failed. `topLevel`: the failing frame is the
  // control's own document (not a frame inside it). `status`: the HTTP
  // status, or the browser's error code (negative on the simulated machine:
  // minus libcurl's code).
  virtual void NavigateError(CWebBrowserExUI&, const std::wstring& /*url*/, bool /*topLevel*/, int /*status*/) {}
  // The control's document has loaded.
  virtual void DocumentComplete(CWebBrowserExUI&, const std::wstring& /*url*/) {}
  // The page called "TWClientFunction" with `request` and got `answer`.
  virtual void ExternalCall(CWebBrowserExUI&, const std::wstring& /*request*/, const std::wstring& /*answer*/) {}
  // By default a bare banner: no borders, no scrolling, no context menu.
  virtual HostUi HostUiInfo() const { return kBannerHostUi; }
};

// The terms page's handler: the browser's own menu and a flat page.
class CWebBrowserEventHandlerEx : public CWebBrowserEventHandler {
 public:
  HostUi HostUiInfo() const override { return kLicenseHostUi; }
};

}  // namespace banner
