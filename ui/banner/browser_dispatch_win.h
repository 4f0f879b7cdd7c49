#pragma once
// The two dispatch objects the browser calls: the external object (page
// script's window.external, answered by the control's bridge) and the sink of
// the browser's events (document complete, navigation error).
#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <string>

#include "ui/banner/com_object_win.h"

namespace banner {

class CWebBrowserExUI;

// IDispatch without type information; derived classes answer names and calls.
class DispatchBase : public IDispatch {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
};

class ExternalObject : public DispatchBase, public ComObject<ExternalObject> {
 public:
  explicit ExternalObject(CWebBrowserExUI& control) : control_(&control) {}
  // The control is going: later calls from a page are refused.
  void Detach() { control_ = nullptr; }

  STDMETHODIMP_(ULONG) AddRef() override { return AddRefImpl(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseImpl(); }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) override;

 private:
  CWebBrowserExUI* control_;
};

// Events of DWebBrowserEvents2, handed on as plain values. `frame` is the
// browser object the event is about (the control's own or a frame's).
struct BrowserEventCallbacks {
  std::function<void(IDispatch* frame, const std::wstring& url)> documentComplete;
  std::function<void(IDispatch* frame, const std::wstring& url, int status)> navigateError;
};

class BrowserEventSink : public DispatchBase, public ComObject<BrowserEventSink> {
 public:
  explicit BrowserEventSink(BrowserEventCallbacks callbacks) : callbacks_(std::move(callbacks)) {}
  void Detach() { callbacks_ = {}; }

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override { return AddRefImpl(); }
  STDMETHODIMP_(ULONG) Release() override { return ReleaseImpl(); }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                      UINT*) override;

 private:
  BrowserEventCallbacks callbacks_;
};

}  // namespace banner
