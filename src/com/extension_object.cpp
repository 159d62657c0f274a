#include "com/extension_object.h"

#include <oleauto.h>

#include <exception>
#include <new>
#include <optional>
#include <string>

#include "com/arguments.h"
#include "com/automation.h"
#include "com/com_error.h"
#include "com/guids.h"
#include "com/module.h"
#include "platform/failure.h"
#include "platform/win32/ansi_text.h"
#include "platform/win32/com_ptr.h"

namespace kestavo::com {
namespace {

constinit std::atomic<long> live_objects{0};

using win32::AnsiFromBstr;
using win32::BstrFromAnsi;
using win32::Bstr;
using win32::ComPtr;

// Runs a command. The caller sees CMD as the engine left it, also when the engine
// fails: `write_back` gets a CMD that the command replaced. One it did not replace is
// not written, so the caller's own keeps every character (its way through ANSI may
// have lost some).
template <typename WriteBack>
std::int16_t RunCommand(Engine& engine, std::string text, const ObjectRef& form,
                        WriteBack&& write_back) {
  const std::string received = text;
  std::int16_t answer = 0;
  const std::optional<CallError> failed =
      Guard([&] { answer = engine.ProcessCommand(text, form); });
  if (text != received) write_back(text);
  if (failed) throw Failure(failed->number, failed->description);
  return answer;
}

ObjectRef FormOf(IDispatch* frm) {
  if (!frm) return nullptr;
  return std::make_shared<DispatchObject>(frm);
}

}  // namespace

long LiveObjects() { return live_objects.load(); }

ExtensionObject::ExtensionObject(EngineFactory factory) : engine_(factory()) {
  ++live_objects;
}

ExtensionObject::~ExtensionObject() {
  // The engine's end runs code of this module: it is counted until it is over.
  engine_.reset();
  --live_objects;
}

HRESULT ExtensionObject::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
      IsEqualIID(iid, IID__DVExtension)) {
    *out = static_cast<_DVExtension*>(this);
  } else if (IsEqualIID(iid, IID_ISupportErrorInfo)) {
    *out = static_cast<ISupportErrorInfo*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG ExtensionObject::AddRef() { return ++refs_; }

ULONG ExtensionObject::Release() {
  const ULONG left = --refs_;
  if (left == 0) {
    // The shutdown pumps messages; a reference taken and dropped meanwhile must not
    // delete the object a second time.
    refs_.store(1);
    // Released on the wrong thread, the shutdown may run later on the engine's own,
    // or not at all: the object stays counted until it is over.
    if (engine_->PlaceShutdown([this] { Finish(); }) == Shutdown::kHere) Finish();
  }
  return left;
}

void ExtensionObject::Finish() noexcept {
  // The shutdown's failure has nowhere to go: Release answers a count.
  Guard([&] { engine_->Terminate(); });
  delete this;
}

HRESULT ExtensionObject::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT ExtensionObject::GetTypeInfo(UINT index, LCID /*lcid*/, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  ComPtr<ITypeLib> library;
  const HRESULT hr = LoadOwnTypeLib(library.put());
  if (FAILED(hr)) return hr;
  return library->GetTypeInfoOfGuid(IID__DVExtension, info);
}

HRESULT ExtensionObject::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID /*lcid*/,
                                       DISPID* ids) {
  if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (!names || !ids || count == 0) return E_INVALIDARG;
  struct Entry {
    const wchar_t* name;
    DISPID id;
  };
  static constexpr Entry kMembers[] = {{L"ProcessCommand", kDispProcessCommand},
                                       {L"ReturnLabel", kDispReturnLabel},
                                       {L"ReturnIndicator", kDispReturnIndicator}};
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (!names[0]) return DISP_E_UNKNOWNNAME;
  for (const Entry& e : kMembers) {
    if (CompareStringOrdinal(names[0], -1, e.name, -1, TRUE) == CSTR_EQUAL) {
      ids[0] = e.id;
      if (count == 1) return S_OK;
      // Argument names (a caller's named arguments, CMD:=...) as the type library
      // has them: each one's id is its position.
      ComPtr<ITypeInfo> info;
      const HRESULT hr = GetTypeInfo(0, LOCALE_USER_DEFAULT, info.put());
      if (FAILED(hr)) return hr;
      return DispGetIDsOfNames(info.get(), names, count, ids);
    }
  }
  return DISP_E_UNKNOWNNAME;
}

HRESULT ExtensionObject::Invoke(DISPID id, REFIID iid, LCID /*lcid*/, WORD flags,
                                DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                                UINT* arg_error) {
  if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  UINT expected = 0;
  switch (id) {
    case kDispProcessCommand:
    case kDispReturnLabel:
      expected = 2;
      break;
    case kDispReturnIndicator:
      expected = 1;
      break;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
  if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
  if (!params || (params->cArgs != 0 && !params->rgvarg)) return E_INVALIDARG;
  if (params->cNamedArgs > params->cArgs ||
      (params->cNamedArgs != 0 && !params->rgdispidNamedArgs)) {
    return E_INVALIDARG;
  }
  if (params->cArgs != expected) return DISP_E_BADPARAMCOUNT;

  // The rgvarg index of the argument at position k (from the left). The arguments
  // by position come last in rgvarg, the leftmost at the end; the named ones come
  // first, each with its position (GetIDsOfNames) in rgdispidNamedArgs.
  constexpr UINT kMaxArgs = 2;
  UINT slot[kMaxArgs] = {};
  bool bound[kMaxArgs] = {};
  const UINT by_position = params->cArgs - params->cNamedArgs;
  for (UINT k = 0; k < by_position; ++k) {
    slot[k] = params->cArgs - 1 - k;
    bound[k] = true;
  }
  for (UINT i = 0; i < params->cNamedArgs; ++i) {
    const DISPID position = params->rgdispidNamedArgs[i];
    if (position < 0 || static_cast<UINT>(position) >= expected || bound[position]) {
      if (arg_error) *arg_error = i;
      return DISP_E_PARAMNOTFOUND;
    }
    slot[position] = i;
    bound[position] = true;
  }
  if (result) VariantInit(result);

  auto arg = [&](UINT k) { return &params->rgvarg[slot[k]]; };
  auto mismatch = [&](UINT k, HRESULT hr) {
    if (arg_error) *arg_error = slot[k];
    return hr;
  };

  std::optional<CallError> error;
  if (id == kDispProcessCommand) {
    TextArg cmd;
    ObjectRef form;
    if (HRESULT hr = cmd.bind(arg(0)); FAILED(hr)) return mismatch(0, hr);
    if (HRESULT hr = BindForm(arg(1), &form); FAILED(hr)) return mismatch(1, hr);
    error = Guard([&] {
      const std::int16_t answer = RunCommand(
          *engine_, cmd.read(), form, [&](const std::string& text) { cmd.write(text); });
      if (result) {
        V_VT(result) = VT_I2;
        V_I2(result) = answer;
      }
    });
  } else if (id == kDispReturnLabel) {
    TextArg lbl;
    TextArg fmt;
    if (HRESULT hr = lbl.bind(arg(0)); FAILED(hr)) return mismatch(0, hr);
    if (HRESULT hr = fmt.bind(arg(1)); FAILED(hr)) return mismatch(1, hr);
    error = Guard([&] {
      Bstr text(BstrFromAnsi(engine_->ReturnLabel(lbl.read(), fmt.read())));
      if (result) {
        V_VT(result) = VT_BSTR;
        V_BSTR(result) = text.release();
      }
    });
  } else {
    TextArg ind;
    if (HRESULT hr = ind.bind(arg(0)); FAILED(hr)) return mismatch(0, hr);
    error = Guard([&] {
      Bstr text(BstrFromAnsi(engine_->ReturnIndicator(ind.read())));
      if (result) {
        V_VT(result) = VT_BSTR;
        V_BSTR(result) = text.release();
      }
    });
  }
  if (error) return ToException(*error, info);
  return S_OK;
}

HRESULT ExtensionObject::ProcessCommand(BSTR* CMD, IDispatch** frm, short* result) {
  if (!CMD || !result) return E_POINTER;
  std::optional<CallError> error = Guard([&] {
    *result = RunCommand(*engine_, AnsiFromBstr(*CMD), FormOf(frm ? *frm : nullptr),
                         [&](const std::string& text) { ReplaceBstr(CMD, text); });
  });
  return error ? ToErrorInfo(*error) : S_OK;
}

HRESULT ExtensionObject::ReturnLabel(BSTR* LBL, BSTR* FMT, BSTR* result) {
  if (!LBL || !FMT || !result) return E_POINTER;
  *result = nullptr;
  std::optional<CallError> error = Guard([&] {
    *result = BstrFromAnsi(engine_->ReturnLabel(AnsiFromBstr(*LBL), AnsiFromBstr(*FMT)));
  });
  return error ? ToErrorInfo(*error) : S_OK;
}

HRESULT ExtensionObject::ReturnIndicator(BSTR* IND, BSTR* result) {
  if (!IND || !result) return E_POINTER;
  *result = nullptr;
  std::optional<CallError> error =
      Guard([&] { *result = BstrFromAnsi(engine_->ReturnIndicator(AnsiFromBstr(*IND))); });
  return error ? ToErrorInfo(*error) : S_OK;
}

HRESULT ExtensionObject::InterfaceSupportsErrorInfo(REFIID iid) {
  return IsEqualIID(iid, IID__DVExtension) ? S_OK : S_FALSE;
}

}  // namespace kestavo::com
