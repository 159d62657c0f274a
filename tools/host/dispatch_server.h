// A small IDispatch base for the stand-in front end's own automation objects: members
// are found by name without regard to case (GetIDsOfNames), and Invoke hands the
// member's index and its arguments, by-reference ones read through, to one function.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "standin/ansi_text.h"

namespace kestavo::host_standin {

class DispatchServer : public IDispatch {
 public:
  explicit DispatchServer(std::vector<std::wstring> members) : members_(std::move(members)) {}
  virtual ~DispatchServer() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* excep, UINT* arg_err) override;

 protected:
  // `member` indexes the names given to the constructor; `args` are in call order,
  // by-reference values already read through (put: the last one is the new value).
  // Return S_OK, DISP_E_MEMBERNOTFOUND, DISP_E_BADPARAMCOUNT, DISP_E_TYPEMISMATCH, ...
  virtual HRESULT Member(size_t member, WORD flags, std::vector<VARIANT>& args,
                         VARIANT* result) = 0;
  const std::wstring& name(size_t member) const { return members_[member]; }

 private:
  std::vector<std::wstring> members_;
  long refs_ = 1;
};

// Result helpers; `result` may be null (the caller wants no value).
void SetText(VARIANT* result, const std::string& text);
void SetBool(VARIANT* result, bool value);
void SetDouble(VARIANT* result, double value);
void SetLong(VARIANT* result, long value);
void SetShort(VARIANT* result, short value);
void SetObject(VARIANT* result, IDispatch* object);  // AddRefs

using standin::Narrow;
using standin::Wide;

}  // namespace kestavo::host_standin
