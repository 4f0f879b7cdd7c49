#include "ui/banner/browser_dispatch_win.h"

#include <exdisp.h>
#include <exdispid.h>

#include <vector>

#include "ui/banner/script_bridge.h"
#include "ui/banner/web_browser_ex.h"

namespace banner {
namespace {

// The text of an argument, bounded: the bridge refuses anything longer than
// its limit, so more than one character past it is never copied.
std::wstring ArgumentText(const VARIANT& argument) {
  VARIANT text;
  VariantInit(&text);
  if (FAILED(VariantChangeType(&text, const_cast<VARIANT*>(&argument), 0, VT_BSTR))) return std::wstring();
  const UINT length = SysStringLen(text.bstrVal);
  std::wstring result(text.bstrVal ? text.bstrVal : L"", std::min<size_t>(length, kMaxRequestChars + 1));
  VariantClear(&text);
  return result;
}

// An event argument passed by reference to a VARIANT (as the browser does).
const VARIANT& Deref(const VARIANT& argument) {
  if (argument.vt == (VT_BYREF | VT_VARIANT) && argument.pvarVal) return *argument.pvarVal;
  return argument;
}

std::wstring UrlOf(const VARIANT& argument) {
  const VARIANT& url = Deref(argument);
  return url.vt == VT_BSTR && url.bstrVal ? std::wstring(url.bstrVal) : std::wstring();
}

}  // namespace

STDMETHODIMP DispatchBase::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDispatch)) return E_NOINTERFACE;
  *object = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP DispatchBase::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

STDMETHODIMP DispatchBase::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

// Only the first name is looked up; the others (argument names) are left.
STDMETHODIMP ExternalObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  const int id = CWebBrowserExUI::ExternalDispId(names[0] ? names[0] : L"");
  ids[0] = id;
  return id == kDispIdUnknown ? DISP_E_UNKNOWNNAME : S_OK;
}

STDMETHODIMP ExternalObject::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                    UINT*) {
  if (!control_) return E_UNEXPECTED;
  std::vector<std::wstring> arguments;
  if (params && params->cArgs > 0) arguments.push_back(ArgumentText(params->rgvarg[params->cArgs - 1]));
  std::optional<std::wstring> answer = control_->InvokeExternal(id, arguments);
  if (!answer) return (id == kDispIdClientFunction || id == kDispIdClientLabel) ? S_OK : DISP_E_MEMBERNOTFOUND;
  if (result) {
    VariantInit(result);
    result->vt = VT_BSTR;
    result->bstrVal = SysAllocStringLen(answer->data(), static_cast<UINT>(answer->size()));
  }
  return S_OK;
}

STDMETHODIMP BrowserEventSink::QueryInterface(REFIID iid, void** object) {
  if (object && IsEqualIID(iid, DIID_DWebBrowserEvents2)) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  return DispatchBase::QueryInterface(iid, object);
}

STDMETHODIMP BrowserEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  if (!params) return S_OK;
  // Arguments come last first.
  if (id == DISPID_DOCUMENTCOMPLETE && params->cArgs >= 2 && callbacks_.documentComplete) {
    const VARIANT& url = Deref(params->rgvarg[0]);
    if (url.vt == VT_BSTR && url.bstrVal) callbacks_.documentComplete(params->rgvarg[1].pdispVal, UrlOf(url));
  } else if (id == DISPID_NAVIGATEERROR && params->cArgs >= 5 && callbacks_.navigateError) {
    const VARIANT& status = Deref(params->rgvarg[1]);
    callbacks_.navigateError(params->rgvarg[4].pdispVal, UrlOf(params->rgvarg[3]),
                             status.vt == VT_I4 ? status.lVal : 0);
  }
  return S_OK;
}

}  // namespace banner
