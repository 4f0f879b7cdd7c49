#include "ui/banner/browser_site_win.h"

#include "ui/banner/web_browser_ex.h"

namespace banner {

// The host flags of the pure table are the system's values.
static_assert(hostflag::kDialog == DOCHOSTUIFLAG_DIALOG);
static_assert(hostflag::kDisableHelpMenu == DOCHOSTUIFLAG_DISABLE_HELP_MENU);
static_assert(hostflag::kNo3dBorder == DOCHOSTUIFLAG_NO3DBORDER);
static_assert(hostflag::kScrollNo == DOCHOSTUIFLAG_SCROLL_NO);
static_assert(hostflag::kTheme == DOCHOSTUIFLAG_THEME);
static_assert(hostflag::kNoTheme == DOCHOSTUIFLAG_NOTHEME);
static_assert(hostflag::kNo3dOuterBorder == DOCHOSTUIFLAG_NO3DOUTERBORDER);

BrowserSite::BrowserSite(CWebBrowserExUI& control, HWND host, IDispatch* external)
    : control_(control), host_(host), external_(external) {
  external_->AddRef();
}

BrowserSite::~BrowserSite() { external_->Release(); }

STDMETHODIMP BrowserSite::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite)) {
    *object = static_cast<IOleClientSite*>(this);
  } else if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IOleInPlaceSite)) {
    *object = static_cast<IOleInPlaceSite*>(this);
  } else if (IsEqualIID(iid, IID_IOleInPlaceUIWindow) || IsEqualIID(iid, IID_IOleInPlaceFrame)) {
    *object = static_cast<IOleInPlaceFrame*>(this);
  } else if (IsEqualIID(iid, IID_IDocHostUIHandler)) {
    *object = static_cast<IDocHostUIHandler*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP BrowserSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP BrowserSite::GetContainer(IOleContainer** container) {
  if (container) *container = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP BrowserSite::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = host_;
  return S_OK;
}

STDMETHODIMP BrowserSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                           LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  if (!frame || !document || !position || !clip || !info) return E_POINTER;
  *frame = static_cast<IOleInPlaceFrame*>(this);
  AddRef();
  *document = nullptr;
  GetClientRect(host_, position);
  *clip = *position;
  info->fMDIApp = FALSE;
  info->hwndFrame = GetAncestor(host_, GA_ROOT);
  info->haccel = nullptr;
  info->cAccelEntries = 0;
  return S_OK;
}

// S_OK: the host handled the menu (shows none); S_FALSE: the browser's own.
STDMETHODIMP BrowserSite::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
  return control_.HostUiInfo().contextMenu ? S_FALSE : S_OK;
}

STDMETHODIMP BrowserSite::GetHostInfo(DOCHOSTUIINFO* info) {
  if (!info) return E_POINTER;
  info->dwFlags = control_.HostUiInfo().flags;
  info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
  return S_OK;
}

STDMETHODIMP BrowserSite::GetOptionKeyPath(LPOLESTR* key, DWORD) {
  if (key) *key = nullptr;
  return S_FALSE;
}

STDMETHODIMP BrowserSite::GetExternal(IDispatch** external) {
  if (!external) return E_POINTER;
  *external = external_;
  external_->AddRef();
  return S_OK;
}

STDMETHODIMP BrowserSite::TranslateUrl(DWORD, LPWSTR, LPWSTR* out) {
  if (out) *out = nullptr;
  return S_FALSE;
}

STDMETHODIMP BrowserSite::FilterDataObject(IDataObject*, IDataObject** out) {
  if (out) *out = nullptr;
  return S_FALSE;
}

}  // namespace banner
