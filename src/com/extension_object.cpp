#include "com/extension_object.h"

#include <oleauto.h>

#include <exception>
#include <new>
#include <optional>
#include <string>

#include "com/automation.h"
#include "com/bstr_text.h"
#include "com/com_ptr.h"
#include "com/guids.h"
#include "com/module.h"
#include "platform/failure.h"

namespace kestavo::com {
namespace {

constinit std::atomic<long> live_objects{0};

constexpr wchar_t kSource[] = L"Kestavo";

struct CallError {
  int number;
  std::string description;
};

// The HRESULT that carries an error number, as the classic runtime builds it. A
// number that is itself an HRESULT (a host object's failure) passes as it is.
HRESULT ScodeOf(int number) {
  if (number < 0) return static_cast<HRESULT>(number);
  return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, static_cast<unsigned>(number) & 0xFFFFu);
}

// Runs `body`; everything it raises comes back as a CallError.
template <typename Body>
std::optional<CallError> Guard(Body&& body) noexcept {
  try {
    body();
    return std::nullopt;
  } catch (...) {
    const Failure failure = FailureInFlight();
    return CallError{failure.number(), failure.description()};
  }
}

BSTR WideBstr(const std::string& ansi) noexcept {
  try {
    return BstrFromAnsi(ansi);
  } catch (...) {
    return nullptr;
  }
}

HRESULT ToException(const CallError& error, EXCEPINFO* info) {
  if (info) {
    *info = EXCEPINFO{};
    info->bstrSource = SysAllocString(kSource);
    info->bstrDescription = WideBstr(error.description);
    info->scode = ScodeOf(error.number);
  }
  return DISP_E_EXCEPTION;
}

HRESULT ToErrorInfo(const CallError& error) {
  ComPtr<ICreateErrorInfo> create;
  if (SUCCEEDED(CreateErrorInfo(create.put()))) {
    create->SetGUID(kIidDVExtension);
    create->SetSource(const_cast<LPOLESTR>(kSource));
    Bstr description(WideBstr(error.description));
    create->SetDescription(description.get());
    ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(info.put())))) {
      SetErrorInfo(0, info.get());
    }
  }
  return ScodeOf(error.number);
}

// A text argument of Invoke: a BSTR, a BSTR by reference, or a variant by reference
// (a script host's variable) holding anything that converts to text.
class TextArg {
 public:
  // DISP_E_TYPEMISMATCH for an argument that is not text and does not convert.
  HRESULT bind(VARIANT* arg) {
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

  std::string read() const { return AnsiFromBstr(text_); }

  // Writes `text` where the caller sees it; an argument passed by value keeps its text.
  void write(const std::string& text) {
    if (V_VT(arg_) == (VT_BSTR | VT_BYREF)) {
      BSTR fresh = BstrFromAnsi(text);
      SysFreeString(*V_BSTRREF(arg_));
      *V_BSTRREF(arg_) = fresh;
    } else if (V_VT(arg_) == (VT_VARIANT | VT_BYREF)) {
      VARIANT* inner = V_VARIANTREF(arg_);
      if (V_VT(inner) == (VT_BSTR | VT_BYREF)) {
        BSTR fresh = BstrFromAnsi(text);
        SysFreeString(*V_BSTRREF(inner));
        *V_BSTRREF(inner) = fresh;
        return;
      }
      BSTR fresh = BstrFromAnsi(text);
      VariantClear(inner);
      V_VT(inner) = VT_BSTR;
      V_BSTR(inner) = fresh;
    }
  }

 private:
  VARIANT* arg_ = nullptr;
  BSTR text_ = nullptr;  // borrowed from the argument or from converted_
  Variant converted_;
};

// The form argument: an object, by value or by reference, or a variant by
// reference holding one. Nothing is a valid form here; the engine decides.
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
  ComPtr<IDispatch> dispatch;
  if (FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.put())))) {
    return DISP_E_TYPEMISMATCH;
  }
  *out = std::make_shared<DispatchObject>(dispatch.get());
  return S_OK;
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
      IsEqualIID(iid, kIidDVExtension)) {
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
  return library->GetTypeInfoOfGuid(kIidDVExtension, info);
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
      std::string text = cmd.read();
      const std::string received = text;
      std::int16_t answer = 0;
      // The caller sees CMD as the engine left it, also when the engine fails. A CMD
      // that the command did not replace is not written: its way through ANSI may
      // have lost characters.
      auto written = Guard([&] { answer = engine_->ProcessCommand(text, form); });
      if (text != received) cmd.write(text);
      if (written) throw Failure(written->number, written->description);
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
    std::string text = AnsiFromBstr(*CMD);
    const std::string received = text;
    std::int16_t answer = 0;
    auto failed = Guard([&] { answer = engine_->ProcessCommand(text, FormOf(frm ? *frm : nullptr)); });
    // Only a replaced CMD goes back: the caller's own keeps every character.
    if (text != received) {
      BSTR fresh = BstrFromAnsi(text);
      SysFreeString(*CMD);
      *CMD = fresh;
    }
    if (failed) throw Failure(failed->number, failed->description);
    *result = answer;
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
  return IsEqualIID(iid, kIidDVExtension) ? S_OK : S_FALSE;
}

}  // namespace kestavo::com
