#include "com/arguments.h"

#include <oleauto.h>

#include <memory>

#include "com/automation.h"
#include "platform/win32/ansi_text.h"

namespace kestavo::com {

void ReplaceBstr(BSTR* slot, const std::string& text) {
  BSTR fresh = win32::BstrFromAnsi(text);
  SysFreeString(*slot);
  *slot = fresh;
}

HRESULT TextArg::bind(VARIANT* arg) {
  arg_ = arg;
  VARIANT* v = arg;
  if (V_VT(v) == (VT_VARIANT | VT_BYREF)) {
    if (!V_VARIANTREF(v)) return DISP_E_TYPEMISMATCH;
    v = V_VARIANTREF(v);
  }
  if (V_VT(v) == VT_BSTR) {
    text_ = V_BSTR(v);
    return S_OK;
  }
  if (V_VT(v) == (VT_BSTR | VT_BYREF)) {
    if (!V_BSTRREF(v)) return DISP_E_TYPEMISMATCH;
    text_ = *V_BSTRREF(v);
    return S_OK;
  }
  const VARTYPE base = V_VT(v) & VT_TYPEMASK;
  if ((V_VT(v) & VT_ARRAY) || base == VT_NULL || base == VT_DISPATCH || base == VT_UNKNOWN ||
      base == VT_ERROR || base == VT_VARIANT) {
    return DISP_E_TYPEMISMATCH;
  }
  if (FAILED(VariantChangeType(converted_.put(), v, 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
  text_ = V_BSTR(converted_.get());
  return S_OK;
}

std::string TextArg::read() const { return win32::AnsiFromBstr(text_); }

void TextArg::write(const std::string& text) {
  VARIANT* v = arg_;
  if (V_VT(v) == (VT_VARIANT | VT_BYREF)) {
    v = V_VARIANTREF(v);
    // A variable that holds no BSTR by reference gets a BSTR of its own.
    if (V_VT(v) != (VT_BSTR | VT_BYREF)) {
      BSTR fresh = win32::BstrFromAnsi(text);
      VariantClear(v);
      V_VT(v) = VT_BSTR;
      V_BSTR(v) = fresh;
      return;
    }
  }
  if (V_VT(v) == (VT_BSTR | VT_BYREF)) ReplaceBstr(V_BSTRREF(v), text);
}

HRESULT BindForm(VARIANT* arg, ObjectRef* out) {
  VARIANT* v = arg;
  if (V_VT(v) == (VT_VARIANT | VT_BYREF)) {
    if (!V_VARIANTREF(v)) return DISP_E_TYPEMISMATCH;
    v = V_VARIANTREF(v);
  }
  IUnknown* unknown = nullptr;
  switch (V_VT(v)) {
    case VT_DISPATCH:
      unknown = V_DISPATCH(v);
      break;
    case VT_DISPATCH | VT_BYREF:
      unknown = V_DISPATCHREF(v) ? *V_DISPATCHREF(v) : nullptr;
      break;
    case VT_UNKNOWN:
      unknown = V_UNKNOWN(v);
      break;
    case VT_UNKNOWN | VT_BYREF:
      unknown = V_UNKNOWNREF(v) ? *V_UNKNOWNREF(v) : nullptr;
      break;
    case VT_ERROR:
      if (V_ERROR(v) == DISP_E_PARAMNOTFOUND) return DISP_E_PARAMNOTOPTIONAL;
      return DISP_E_TYPEMISMATCH;
    default:
      return DISP_E_TYPEMISMATCH;
  }
  out->reset();
  if (!unknown) return S_OK;
  win32::ComPtr<IDispatch> dispatch;
  if (FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.put())))) {
    return DISP_E_TYPEMISMATCH;
  }
  *out = std::make_shared<DispatchObject>(dispatch.get());
  return S_OK;
}

}  // namespace kestavo::com
