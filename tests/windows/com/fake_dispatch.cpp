/*
 * Keeps a table of named members and answers late-bound calls on them, logging what was asked. A
 * caller turns a name into a DISPID through GetIDsOfNames or GetDispID, and Invoke, which InvokeEx
 * also ends in, records the call and runs that member's body. The object starts with one reference
 * and deletes itself when the count reaches zero.
 */
#include "fake_dispatch.h"

#include "com/guids.h"

namespace kestavo::com::testing {

FakeDispatch* FakeDispatch::Make(bool script_class) { return new FakeDispatch(script_class); }

void FakeDispatch::member(const std::wstring& name, Body body) {
  members_.push_back({name, std::move(body), L""});
}

void FakeDispatch::text_property(const std::wstring& name, const std::wstring& value) {
  members_.push_back({name, nullptr, value});
  const size_t index = members_.size() - 1;
  // Captures the index, not a reference to the member: a later push_back may move the vector's
  // elements, while the index stays right because members are only appended.
  members_[index].body = [this, index](WORD flags, DISPPARAMS* params, VARIANT* result,
                                      EXCEPINFO*) -> HRESULT {
    if (flags & DISPATCH_PROPERTYPUT) {
      VARIANT text;
      VariantInit(&text);
      if (FAILED(VariantChangeType(&text, &params->rgvarg[0], 0, VT_BSTR))) {
        return DISP_E_TYPEMISMATCH;
      }
      members_[index].text.assign(V_BSTR(&text), SysStringLen(V_BSTR(&text)));
      VariantClear(&text);
      return S_OK;
    }
    if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
    if (result) {
      V_VT(result) = VT_BSTR;
      V_BSTR(result) = SysAllocString(members_[index].text.c_str());
    }
    return S_OK;
  };
}

std::wstring FakeDispatch::text(const std::wstring& name) const {
  for (const Member& m : members_) {
    if (m.name == name) return m.text;
  }
  return L"<none>";
}

HRESULT FakeDispatch::QueryInterface(REFIID iid, void** out) {
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
      IsEqualIID(iid, kIidDispatchEx)) {
    *out = static_cast<IDispatchEx*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG FakeDispatch::Release() {
  // The count is copied first, since refs_ is gone after the delete.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT FakeDispatch::GetTypeInfoCount(UINT* count) {
  *count = 0;
  return S_OK;
}

HRESULT FakeDispatch::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

DISPID FakeDispatch::find(const wchar_t* name) const {
  for (size_t i = 0; i < members_.size(); ++i) {
    // Ignores case, unlike text(). The first match wins, and index 0 gives id 1, which keeps ids
    // clear of DISPID_VALUE (0) and DISPID_UNKNOWN (-1).
    if (CompareStringOrdinal(members_[i].name.c_str(), -1, name, -1, TRUE) == CSTR_EQUAL) {
      return static_cast<DISPID>(i + 1);
    }
  }
  return DISPID_UNKNOWN;
}

HRESULT FakeDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  // Refused before logging, so lookups() shows only the GetDispID names of a script class object.
  if (script_class_) return E_NOTIMPL;
  lookups_.emplace_back(names[0]);
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  ids[0] = find(names[0]);
  return ids[0] == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT FakeDispatch::GetDispID(BSTR name, DWORD, DISPID* id) {
  lookups_.emplace_back(name);
  *id = find(name);
  return *id == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT FakeDispatch::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                             VARIANT* result, EXCEPINFO* info, UINT*) {
  if (id < 1 || static_cast<size_t>(id) > members_.size()) return DISP_E_MEMBERNOTFOUND;
  Invocation call{members_[id - 1].name, flags, {}};
  // rgvarg holds the last argument first, so counting down restores the written order: with cArgs
  // 2 it reads slot 1, then slot 0.
  for (UINT i = params->cArgs; i-- > 0;) call.arg_types.push_back(V_VT(&params->rgvarg[i]));
  // Recorded before the body runs, so failing calls are listed too.
  invocations_.push_back(call);
  if (result) VariantInit(result);
  return members_[id - 1].body(flags, params, result, info);
}

HRESULT FakeDispatch::InvokeEx(DISPID id, LCID lcid, WORD flags, DISPPARAMS* params,
                               VARIANT* result, EXCEPINFO* info, IServiceProvider*) {
  return Invoke(id, IID_NULL, lcid, flags, params, result, info, nullptr);
}

HRESULT RaiseException(EXCEPINFO* info, HRESULT scode, const wchar_t* description) {
  *info = EXCEPINFO{};
  info->scode = scode;
  // The caller owns both strings and frees them with SysFreeString.
  info->bstrDescription = SysAllocString(description);
  info->bstrSource = SysAllocString(L"Test host");
  return DISP_E_EXCEPTION;
}

}  // namespace kestavo::com::testing
