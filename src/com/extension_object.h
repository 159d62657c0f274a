// The COM object Kestavo.DVExtension: the dual interface _DVExtension over an Engine.
//
// Creating it runs the engine's start-up; the last Release runs its shutdown. Both
// faces, the vtable and IDispatch::Invoke, answer every failure with an HRESULT
// (com_error.h): Invoke with DISP_E_EXCEPTION and an EXCEPINFO, the vtable with the
// error's own HRESULT and an IErrorInfo. Invoke binds its arguments itself
// (arguments.h), by position or by name: GetIDsOfNames gives an argument name of the
// type library (CMD, frm, LBL, FMT, IND) its position as its id. On both faces a CMD
// that the command replaced is written back into the caller's by-reference argument.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <atomic>
#include <memory>

#include "com/engine.h"
#include "kestavo_idl.h"

namespace kestavo::com {

class ExtensionObject final : public _DVExtension, public ISupportErrorInfo {
 public:
  // Runs the factory (the engine's start-up). Raises Failure when it fails.
  explicit ExtensionObject(EngineFactory factory);

  ExtensionObject(const ExtensionObject&) = delete;
  ExtensionObject& operator=(const ExtensionObject&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                                   UINT* arg_error) override;

  // _DVExtension
  HRESULT STDMETHODCALLTYPE ProcessCommand(BSTR* CMD, IDispatch** frm, short* result) override;
  HRESULT STDMETHODCALLTYPE ReturnLabel(BSTR* LBL, BSTR* FMT, BSTR* result) override;
  HRESULT STDMETHODCALLTYPE ReturnIndicator(BSTR* IND, BSTR* result) override;

  // ISupportErrorInfo
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override;

 private:
  ~ExtensionObject();
  // The shutdown after the last release, and the object's end.
  void Finish() noexcept;

  std::atomic<ULONG> refs_{1};
  std::unique_ptr<Engine> engine_;
};

// Objects alive in this module (for DllCanUnloadNow).
long LiveObjects();

}  // namespace kestavo::com
