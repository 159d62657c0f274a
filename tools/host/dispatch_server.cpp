/*
 * Answers late-bound calls by mapping member names to numbers and passing the call to the derived
 * class's Member. GetIDsOfNames gives out a name's position plus one, and Invoke takes the one off
 * again. The object starts with one reference, owned by its creator, and deletes itself when
 * Release drops the last.
 */
#include "host/dispatch_server.h"

namespace kestavo::host_standin {

HRESULT STDMETHODCALLTYPE DispatchServer::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE DispatchServer::Release() {
  // The count is kept in a local because refs_ is gone once the object has deleted itself.
  long left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT STDMETHODCALLTYPE DispatchServer::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DispatchServer::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                                        DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  HRESULT hr = S_OK;
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  for (size_t m = 0; m < members_.size(); ++m) {
    if (_wcsicmp(members_[m].c_str(), names[0]) == 0) {
      // Numbering starts at 1 because DISPID 0 means the default member in Automation; Invoke
      // turns 0 away.
      ids[0] = static_cast<DISPID>(m + 1);
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
  }
  hr = DISP_E_UNKNOWNNAME;
  return hr;
}

HRESULT STDMETHODCALLTYPE DispatchServer::Invoke(DISPID id, REFIID, LCID, WORD flags,
                                                 DISPPARAMS* params, VARIANT* result,
                                                 EXCEPINFO*, UINT*) {
  if (id < 1 || static_cast<size_t>(id) > members_.size()) return DISP_E_MEMBERNOTFOUND;
  std::vector<VARIANT> args;
  if (params) {
    // Automation passes arguments last first, so f(a, b) arrives as b, a; counting down restores
    // the call order.
    for (UINT i = params->cArgs; i-- > 0;) {
      VARIANT v;
      VariantInit(&v);
      // The copy follows by-reference arguments to their values. These copies belong to args and
      // are cleared after Member returns.
      if (FAILED(VariantCopyInd(&v, &params->rgvarg[i]))) {
        for (VARIANT& a : args) VariantClear(&a);
        return DISP_E_TYPEMISMATCH;
      }
      args.push_back(v);
    }
  }
  if (result) VariantInit(result);
  HRESULT hr = Member(static_cast<size_t>(id - 1), flags, args, result);
  for (VARIANT& a : args) VariantClear(&a);
  return hr;
}

void SetText(VARIANT* result, const std::string& text) {
  if (!result) return;
  std::wstring w = Wide(text);
  result->vt = VT_BSTR;
  result->bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

void SetBool(VARIANT* result, bool value) {
  if (!result) return;
  result->vt = VT_BOOL;
  result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void SetDouble(VARIANT* result, double value) {
  if (!result) return;
  result->vt = VT_R8;
  result->dblVal = value;
}

void SetLong(VARIANT* result, long value) {
  if (!result) return;
  result->vt = VT_I4;
  result->lVal = value;
}

void SetShort(VARIANT* result, short value) {
  if (!result) return;
  result->vt = VT_I2;
  result->iVal = value;
}

void SetObject(VARIANT* result, IDispatch* object) {
  if (!result) return;
  // This reference is the caller's, who drops it by clearing the result.
  object->AddRef();
  result->vt = VT_DISPATCH;
  result->pdispVal = object;
}


}  // namespace kestavo::host_standin
