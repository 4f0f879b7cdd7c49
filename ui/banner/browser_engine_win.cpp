#include "ui/banner/browser_engine_win.h"

#include <mshtml.h>
#include <ocidl.h>

#include "platform/win/window_handle.h"
#include "system/log.h"
#include "system/text_convert.h"
#include "ui/banner/browser_dispatch_win.h"
#include "ui/banner/browser_site_win.h"
#include "ui/banner/web_browser_ex.h"
#include "ui/toolkit/window.h"

namespace banner {
namespace {

constexpr wchar_t kMarshalClass[] = L"kiv_browser_marshal";
constexpr wchar_t kHostClass[] = L"kiv_browser_host";
constexpr UINT kRunPending = WM_USER + 1;
// The HTML document class of the system's HTML engine (mshtml), which the
// import libraries do not carry.
constexpr CLSID kHtmlDocumentClass = {0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};

void RegisterClasses() {
  static const bool registered = [] {
    WNDCLASSEXW marshal{};
    marshal.cbSize = sizeof marshal;
    marshal.lpfnWndProc = DefWindowProcW;
    marshal.hInstance = GetModuleHandleW(nullptr);
    marshal.lpszClassName = kMarshalClass;
    RegisterClassExW(&marshal);
    WNDCLASSEXW host = marshal;
    host.lpszClassName = kHostClass;
    host.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassExW(&host);
    return true;
  }();
  (void)registered;
}

template <typename T>
void ReleaseAndClear(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

}  // namespace

HRESULT WinBrowserEngine::ProbeHtmlEngine() {
  IUnknown* document = nullptr;
  HRESULT hr = CoCreateInstance(kHtmlDocumentClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                reinterpret_cast<void**>(&document));
  if (document) document->Release();
  return hr;
}

WinBrowserEngine::WinBrowserEngine(CWebBrowserExUI& control) : control_(control), uiThread_(GetCurrentThreadId()) {
  RegisterClasses();
  marshal_ =
      CreateWindowExW(0, kMarshalClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (marshal_) {
    SetWindowLongPtrW(marshal_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(marshal_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MarshalProc));
  }
}

WinBrowserEngine::~WinBrowserEngine() {
  Unembed();
  if (marshal_) DestroyWindow(marshal_);
}

LRESULT CALLBACK WinBrowserEngine::MarshalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* engine = reinterpret_cast<WinBrowserEngine*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (engine && message == kRunPending) {
    engine->RunPending();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool WinBrowserEngine::Navigate(const std::wstring& url) {
  if (OnUiThread()) return NavigateNow(url);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pendingUrl_ = url;
    pendingRefresh_ = false;
  }
  return marshal_ && SendNotifyMessageW(marshal_, kRunPending, 0, 0);
}

void WinBrowserEngine::Refresh() {
  if (OnUiThread()) return RefreshNow();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pendingRefresh_ = true;
  }
  if (marshal_) SendNotifyMessageW(marshal_, kRunPending, 0, 0);
}

void WinBrowserEngine::RunPending() {
  std::optional<std::wstring> url;
  bool refresh;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    url.swap(pendingUrl_);
    refresh = pendingRefresh_;
    pendingRefresh_ = false;
  }
  if (url) NavigateNow(*url);
  if (refresh) RefreshNow();
}

bool WinBrowserEngine::NavigateNow(const std::wstring& url) {
  HRESULT failure = S_OK;
  if (!Embed(&failure)) {
    control_.RaiseNavigateError(url, true, static_cast<int>(failure));
    return false;
  }
  Place();
  BSTR target = SysAllocString(url.c_str());
  VARIANT empty;
  VariantInit(&empty);
  const HRESULT hr = browser_->Navigate(target, &empty, &empty, &empty, &empty);
  SysFreeString(target);
  if (FAILED(hr)) {
    control_.RaiseNavigateError(url, true, static_cast<int>(hr));
    return false;
  }
  return true;
}

void WinBrowserEngine::RefreshNow() {
  if (browser_) browser_->Refresh();
}

bool WinBrowserEngine::Embed(HRESULT* failure) {
  if (browser_) return true;
  if (FAILED(embedFailure_)) {
    *failure = embedFailure_;
    return false;
  }
  toolkit::Window* window = control_.GetWindow();
  if (!window || window->Handle() == 0) {
    Log(2, "[WARN] browser, no window to show the page in yet.");
    *failure = E_UNEXPECTED;
    return false;
  }
  HRESULT hr = ProbeHtmlEngine();
  if (FAILED(hr)) {
    Log(2, "[WARN] browser, no HTML engine on this system, hr=[0x%08lx].", static_cast<unsigned long>(hr));
    *failure = embedFailure_ = hr;
    return false;
  }
  const toolkit::Rect& pos = control_.Pos();
  host_ = CreateWindowExW(0, kHostClass, L"", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, pos.left, pos.top,
                          pos.right - pos.left, pos.bottom - pos.top, platform::win::HwndOf(window->Handle()), nullptr,
                          GetModuleHandleW(nullptr), nullptr);
  hr = host_ ? CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(&object_))
             : HRESULT_FROM_WIN32(GetLastError());
  if (SUCCEEDED(hr)) {
    external_ = new ExternalObject(control_);
    site_ = new BrowserSite(control_, host_, external_);
    hr = object_->SetClientSite(static_cast<IOleClientSite*>(site_));
  }
  RECT area = {0, 0, pos.right - pos.left, pos.bottom - pos.top};
  if (SUCCEEDED(hr)) hr = object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_, 0, host_, &area);
  if (SUCCEEDED(hr)) hr = object_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_));
  if (SUCCEEDED(hr)) {
    browser_->put_Silent(VARIANT_TRUE);  // script errors never open a dialog
    IConnectionPointContainer* container = nullptr;
    IConnectionPoint* point = nullptr;
    if (SUCCEEDED(browser_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
        SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point))) {
      IDispatch* self = browser_;
      sink_ = new BrowserEventSink({[this, self](IDispatch* frame, const std::wstring& url) {
                                      (void)frame;
                                      (void)self;
                                      control_.RaiseDocumentComplete(url);
                                    },
                                    [this, self](IDispatch* frame, const std::wstring& url, int status) {
                                      control_.RaiseNavigateError(url, frame == self, status);
                                    }});
      hr = point->Advise(static_cast<IDispatch*>(sink_), &cookie_);
    } else {
      hr = E_NOINTERFACE;
    }
    ReleaseAndClear(point);
    ReleaseAndClear(container);
  }
  if (FAILED(hr)) {
    Log(1, "[ERROR] browser, the system's web browser was not embedded, hr=[0x%08lx].", static_cast<unsigned long>(hr));
    Unembed();
    *failure = embedFailure_ = hr;
    return false;
  }
  return true;
}

void WinBrowserEngine::Unembed() {
  if (browser_ && cookie_) {
    IConnectionPointContainer* container = nullptr;
    IConnectionPoint* point = nullptr;
    if (SUCCEEDED(browser_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
        SUCCEEDED(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point))) {
      point->Unadvise(cookie_);
    }
    ReleaseAndClear(point);
    ReleaseAndClear(container);
    cookie_ = 0;
  }
  if (sink_) sink_->Detach();
  if (external_) external_->Detach();
  ReleaseAndClear(browser_);
  if (object_) {
    object_->Close(OLECLOSE_NOSAVE);
    object_->SetClientSite(nullptr);
  }
  ReleaseAndClear(object_);
  ReleaseAndClear(site_);
  ReleaseAndClear(sink_);
  ReleaseAndClear(external_);
  if (host_) DestroyWindow(host_);
  host_ = nullptr;
}

bool WinBrowserEngine::InvokePageFunction(const std::wstring& name, const std::wstring& argument,
                                          std::wstring* errorDescription) {
  if (!browser_) {
    *errorDescription = L"no document is loaded";
    return false;
  }
  IDispatch* documentDispatch = nullptr;
  IHTMLDocument2* document = nullptr;
  IDispatch* script = nullptr;
  HRESULT hr = browser_->get_Document(&documentDispatch);
  if (SUCCEEDED(hr) && documentDispatch) {
    hr = documentDispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document));
  } else if (SUCCEEDED(hr)) {
    hr = E_NOINTERFACE;
  }
  if (SUCCEEDED(hr)) hr = document->get_Script(&script);
  DISPID id = DISPID_UNKNOWN;
  if (SUCCEEDED(hr) && script) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
    hr = script->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  } else if (SUCCEEDED(hr)) {
    hr = E_NOINTERFACE;
  }
  EXCEPINFO exception = {};
  if (SUCCEEDED(hr)) {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocStringLen(argument.data(), static_cast<UINT>(argument.size()));
    DISPPARAMS params = {&arg, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    UINT badArgument = 0;
    hr = script->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, &exception, &badArgument);
    VariantClear(&result);
    VariantClear(&arg);
  }
  if (FAILED(hr)) {
    if (exception.bstrDescription) {
      *errorDescription = exception.bstrDescription;
      OutputDebugStringW(exception.bstrDescription);
      Log(3, "[INFO] bstrDescription = %s", WideToAnsi(exception.bstrDescription).c_str());
    } else {
      *errorDescription = L"hr=" + std::to_wstring(static_cast<unsigned long>(hr));
    }
  }
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  ReleaseAndClear(script);
  ReleaseAndClear(document);
  ReleaseAndClear(documentDispatch);
  return SUCCEEDED(hr);
}

void WinBrowserEngine::Place() {
  if (!host_) return;
  const toolkit::Rect& pos = control_.Pos();
  const int width = pos.right - pos.left, height = pos.bottom - pos.top;
  SetWindowPos(host_, HWND_TOP, pos.left, pos.top, width, height, SWP_NOACTIVATE);
  IOleInPlaceObject* inPlace = nullptr;
  if (object_ && SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
    RECT area = {0, 0, width, height};
    inPlace->SetObjectRects(&area, &area);
    inPlace->Release();
  }
  ShowWindow(host_, control_.IsShown() ? SW_SHOWNA : SW_HIDE);
}

std::unique_ptr<BrowserEngine> MakeBrowserEngine(CWebBrowserExUI& control) {
  return std::make_unique<WinBrowserEngine>(control);
}

}  // namespace banner
