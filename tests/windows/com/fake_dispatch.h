// A host object for the COM tests: an IDispatch (optionally only IDispatchEx, as a
// script class object) with a table of members, recording how it was invoked.
#pragma once

#include <windows.h>
#include <dispex.h>
#include <oleauto.h>

#include <functional>
#include <string>
#include <vector>

namespace kestavo::com::testing {

class FakeDispatch final : public IDispatchEx {
 public:
  // What a member does: fills `result` from the arguments (rgvarg order, last
  // argument first) or answers a failing HRESULT, filling `info` for
  // DISP_E_EXCEPTION.
  using Body = std::function<HRESULT(WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* info)>;
  struct Invocation {
    std::wstring member;
    WORD flags;
    std::vector<VARTYPE> arg_types;  // left to right
  };

  // `script_class`: GetIDsOfNames answers E_NOTIMPL, names resolve through GetDispID.
  static FakeDispatch* Make(bool script_class = false);

  void member(const std::wstring& name, Body body);
  // A property holding text; puts replace it.
  void text_property(const std::wstring& name, const std::wstring& value);
  std::wstring text(const std::wstring& name) const;
  const std::vector<Invocation>& invocations() const { return invocations_; }
  // The names asked for, in order: through GetIDsOfNames, or GetDispID for a script
  // class object.
  const std::vector<std::wstring>& lookups() const { return lookups_; }
  ULONG refs() const { return refs_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* info, UINT* arg_error) override;
  HRESULT STDMETHODCALLTYPE GetDispID(BSTR name, DWORD flags, DISPID* id) override;
  HRESULT STDMETHODCALLTYPE InvokeEx(DISPID id, LCID lcid, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* info,
                                     IServiceProvider* caller) override;
  HRESULT STDMETHODCALLTYPE DeleteMemberByName(BSTR, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeleteMemberByDispID(DISPID) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMemberProperties(DISPID, DWORD, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetMemberName(DISPID, BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNextDispID(DWORD, DISPID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetNameSpaceParent(IUnknown**) override { return E_NOTIMPL; }

 private:
  explicit FakeDispatch(bool script_class) : script_class_(script_class) {}
  ~FakeDispatch() = default;
  DISPID find(const wchar_t* name) const;

  struct Member {
    std::wstring name;
    Body body;
    std::wstring text;
  };
  ULONG refs_ = 1;
  bool script_class_;
  std::vector<Member> members_;
  std::vector<Invocation> invocations_;
  std::vector<std::wstring> lookups_;
};

// An EXCEPINFO answer for a member body.
HRESULT RaiseException(EXCEPINFO* info, HRESULT scode, const wchar_t* description);

}  // namespace kestavo::com::testing
