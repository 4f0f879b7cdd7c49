#include "ui/banner/web_browser_ex.h"

#include "platform/case_fold.h"
#include "system/log.h"
#include "system/text_convert.h"
#include "ui/banner/script_bridge.h"

namespace banner {

CWebBrowserExUI::CWebBrowserExUI() : toolkit::Control(std::wstring(kTag)), engine_(MakeBrowserEngine(*this)) {}

// The engine goes first: it may still be raising events that reach this control.
CWebBrowserExUI::~CWebBrowserExUI() { engine_.reset(); }

std::unique_ptr<toolkit::Control> CWebBrowserExUI::CreateForTag(const std::wstring& kind) {
  if (!platform::EqualsIgnoreCase(kind, std::wstring(kTag))) return nullptr;
  return std::make_unique<CWebBrowserExUI>();
}

void CWebBrowserExUI::SetEventHandler(CWebBrowserEventHandler* handler) {
  std::unique_lock<std::shared_mutex> hold(handlerMutex_);
  handler_ = handler;
}

HostUi CWebBrowserExUI::HostUiInfo() const {
  std::shared_lock<std::shared_mutex> hold(handlerMutex_);
  return handler_ ? handler_->HostUiInfo() : CWebBrowserEventHandler().HostUiInfo();
}

bool CWebBrowserExUI::Navigate(const std::wstring& url) {
  {
    std::lock_guard<std::mutex> lock(userDataMutex_);
    location_ = url;
  }
  return engine_->Navigate(url);
}

std::wstring CWebBrowserExUI::LocationUrl() const {
  std::lock_guard<std::mutex> lock(userDataMutex_);
  return location_;
}

void CWebBrowserExUI::Refresh() { engine_->Refresh(); }

void CWebBrowserExUI::SetUserData(const std::wstring& data) {
  std::lock_guard<std::mutex> lock(userDataMutex_);
  userData_ = data;
}

std::wstring CWebBrowserExUI::UserData() const {
  std::lock_guard<std::mutex> lock(userDataMutex_);
  return userData_;
}

bool CWebBrowserExUI::InvokePageFunction(const std::wstring& name, const std::wstring& argument,
                                         std::wstring* errorDescription) {
  std::wstring description;
  const bool invoked = engine_->InvokePageFunction(name, argument, &description);
  if (!invoked) {
    Log(2, "[WARN] browser, page function=[%s] not invoked: [%s].", WideToAnsi(name).c_str(),
        WideToAnsi(description).c_str());
  }
  if (errorDescription) *errorDescription = description;
  return invoked;
}

void CWebBrowserExUI::Place() { engine_->Place(); }

int CWebBrowserExUI::ExternalDispId(std::wstring_view name) { return banner::ExternalDispId(name); }

std::optional<std::wstring> CWebBrowserExUI::InvokeExternal(int dispId, const std::vector<std::wstring>& arguments) {
  if (dispId != kDispIdClientFunction || arguments.empty()) return std::nullopt;
  std::wstring answer = HandleClientRequest(arguments.front());
  std::shared_lock<std::shared_mutex> hold(handlerMutex_);
  if (handler_) handler_->ExternalCall(*this, arguments.front(), answer);
  return answer;
}

void CWebBrowserExUI::RaiseNavigateError(const std::wstring& url, bool topLevel, int status) {
  Log(2, "[WARN] browser, navigation failed, url=[%s], status=[%d].", WideToAnsi(url).c_str(), status);
  std::shared_lock<std::shared_mutex> hold(handlerMutex_);
  if (handler_) handler_->NavigateError(*this, url, topLevel, status);
}

void CWebBrowserExUI::RaiseDocumentComplete(const std::wstring& url) {
  std::shared_lock<std::shared_mutex> hold(handlerMutex_);
  if (handler_) handler_->DocumentComplete(*this, url);
}

}  // namespace banner
