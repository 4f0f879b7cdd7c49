#pragma once
// The Windows browser: the system's WebBrowser control, in-place active in a
// child window of the toolkit window, made on first use on the UI thread.
// Navigate and Refresh from other threads are carried to the UI thread by a
// message-only window (sent, not posted, so the toolkit's message wait does
// not take them for the program's own messages). Where no HTML engine is
// installed (a Wine prefix without one) the control stays empty and every
// navigation fails with NavigateError: the banner is absent.
#include <windows.h>
#include <exdisp.h>
#include <oleidl.h>

#include <mutex>
#include <optional>
#include <string>

#include "ui/banner/browser_engine.h"

namespace banner {

class BrowserSite;
class BrowserEventSink;
class ExternalObject;

class WinBrowserEngine : public BrowserEngine {
 public:
  explicit WinBrowserEngine(CWebBrowserExUI& control);
  ~WinBrowserEngine() override;

  bool Navigate(const std::wstring& url) override;
  void Refresh() override;
  bool InvokePageFunction(const std::wstring& name, const std::wstring& argument,
                          std::wstring* errorDescription) override;
  void Place() override;

  // Whether the system has an HTML engine at all (S_OK), asked before the
  // browser is made: a missing engine fails here at once, where the browser
  // itself would come up empty and fail later (or, under Wine, offer to
  // download one).
  static HRESULT ProbeHtmlEngine();
  // Whether the system's browser is embedded and running.
  bool Embedded() const { return browser_ != nullptr; }

 private:
  static LRESULT CALLBACK MarshalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool OnUiThread() const { return GetCurrentThreadId() == uiThread_; }
  void RunPending();
  bool NavigateNow(const std::wstring& url);
  void RefreshNow();
  // Makes the host window and the browser once; false when there is none.
  bool Embed(HRESULT* failure);
  void Unembed();

  CWebBrowserExUI& control_;
  DWORD uiThread_;
  HWND marshal_ = nullptr;
  HWND host_ = nullptr;
  IOleObject* object_ = nullptr;
  IWebBrowser2* browser_ = nullptr;
  BrowserSite* site_ = nullptr;
  BrowserEventSink* sink_ = nullptr;
  ExternalObject* external_ = nullptr;
  DWORD cookie_ = 0;
  HRESULT embedFailure_ = S_OK;  // a failure that will not change (no engine)

  std::mutex mutex_;  // the requests carried to the UI thread
  std::optional<std::wstring> pendingUrl_;
  bool pendingRefresh_ = false;
};

}  // namespace banner
