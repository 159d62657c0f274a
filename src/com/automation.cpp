#include "com/automation.h"

#include <dispex.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "com/guids.h"
#include "core/ascii_case.h"
#include "platform/failure.h"
#include "platform/win32/ansi_text.h"

namespace kestavo::com {
namespace {

using win32::AnsiFromBstr;
using win32::BstrFromAnsi;
using win32::Bstr;
using win32::ComPtr;
using win32::Variant;
using win32::WideFromAnsi;

constexpr int kErrArgNotOptional = 449;  // "Argument not optional"
constexpr int kErrWrongArgCount = 450;   // "Wrong number of arguments or invalid property assignment"

// Numbers of the classic runtime in an HRESULT: FACILITY_CONTROL with the number in
// the low word.
bool IsRuntimeError(HRESULT hr) {
  return HRESULT_FACILITY(hr) == FACILITY_CONTROL && HRESULT_SEVERITY(hr) == SEVERITY_ERROR;
}

// The conversion writes to a separate VARIANT, so the source is not changed and the const_cast
// only satisfies the signature. Any conversion failure is reported as an overflow.
double ToDouble(const VARIANT& v) {
  Variant r8;
  if (FAILED(VariantChangeType(r8.get(), const_cast<VARIANT*>(&v), 0, VT_R8))) throw Failure(kErrOverflow);
  return r8->dblVal;
}

}  // namespace

Value ValueFromVariant(const VARIANT& in) {
  const VARIANT* v = &in;
  Variant direct;
  if (V_VT(v) & VT_BYREF) {
    // VariantCopyInd follows the pointer unchecked.
    if (!V_BYREF(v)) throw Failure(kErrTypeMismatch);
    if (FAILED(VariantCopyInd(direct.get(), const_cast<VARIANT*>(v)))) throw Failure(kErrTypeMismatch);
    v = direct.get();
  }
  switch (V_VT(v)) {
    case VT_EMPTY:
      return Value();
    case VT_NULL:
      return Value::null();
    case VT_BOOL:
      return Value(Value::Boolean{V_BOOL(v) != VARIANT_FALSE});
    case VT_I2:
      return Value(static_cast<std::int16_t>(V_I2(v)));
    case VT_UI1:
      return Value(static_cast<std::int16_t>(V_UI1(v)));
    case VT_I1:
      return Value(static_cast<std::int16_t>(V_I1(v)));
    case VT_I4:
      return Value(static_cast<std::int32_t>(V_I4(v)));
    case VT_INT:
      return Value(static_cast<std::int32_t>(V_INT(v)));
    case VT_UI2:
      return Value(static_cast<std::int32_t>(V_UI2(v)));
    case VT_UI4:
    case VT_UINT:
    case VT_I8:
    case VT_UI8: {
      // Whatever fits a 32-bit integer is one; the rest becomes a double.
      Variant i8;
      if (FAILED(VariantChangeType(i8.get(), const_cast<VARIANT*>(v), 0, VT_I8))) {
        return Value(ToDouble(*v));
      }
      const LONGLONG n = V_I8(i8.get());
      if (n >= INT32_MIN && n <= INT32_MAX) return Value(static_cast<std::int32_t>(n));
      return Value(static_cast<double>(n));
    }
    case VT_R4:
      return Value(static_cast<double>(V_R4(v)));
    case VT_R8:
      return Value(V_R8(v));
    case VT_CY:
    case VT_DATE:
    case VT_DECIMAL:
      return Value(ToDouble(*v));
    case VT_BSTR:
      return Value(AnsiFromBstr(V_BSTR(v)));
    case VT_DISPATCH:
      if (!V_DISPATCH(v)) return Value(ObjectRef());
      return Value(ObjectRef(std::make_shared<DispatchObject>(V_DISPATCH(v))));
    case VT_UNKNOWN: {
      if (!V_UNKNOWN(v)) return Value(ObjectRef());
      ComPtr<IDispatch> dispatch;
      if (FAILED(V_UNKNOWN(v)->QueryInterface(IID_IDispatch,
                                              reinterpret_cast<void**>(dispatch.put())))) {
        throw Failure(kErrTypeMismatch);
      }
      return Value(ObjectRef(std::make_shared<DispatchObject>(dispatch.get())));
    }
    case VT_ERROR:
      if (V_ERROR(v) == DISP_E_PARAMNOTFOUND) return Value();
      throw Failure(kErrTypeMismatch);
    default:
      throw Failure(kErrTypeMismatch);
  }
}

void VariantFromValue(const Value& value, VARIANT* out) {
  struct Fill {
    VARIANT* v;
    void operator()(Value::Empty) const { V_VT(v) = VT_EMPTY; }
    void operator()(Value::Null) const { V_VT(v) = VT_NULL; }
    void operator()(Value::Boolean f) const {
      V_VT(v) = VT_BOOL;
      V_BOOL(v) = f.value ? VARIANT_TRUE : VARIANT_FALSE;
    }
    void operator()(std::int16_t i) const {
      V_VT(v) = VT_I2;
      V_I2(v) = i;
    }
    void operator()(std::int32_t i) const {
      V_VT(v) = VT_I4;
      V_I4(v) = static_cast<LONG>(i);
    }
    void operator()(double d) const {
      V_VT(v) = VT_R8;
      V_R8(v) = d;
    }
    void operator()(const std::string& s) const {
      V_BSTR(v) = BstrFromAnsi(s);
      V_VT(v) = VT_BSTR;
    }
    void operator()(const ObjectRef& o) const {
      IDispatch* dispatch = nullptr;
      if (o) {
        const auto* host = dynamic_cast<const DispatchObject*>(o.get());
        if (!host) throw Failure(kErrTypeMismatch);
        dispatch = host->dispatch();
        dispatch->AddRef();
      }
      V_VT(v) = VT_DISPATCH;
      V_DISPATCH(v) = dispatch;
    }
  };
  VariantInit(out);
  std::visit(Fill{out}, value.storage());
}

// Takes over the three strings in "info" and nulls its pointers, so they are freed once.
Failure FailureFromHresult(HRESULT hr, EXCEPINFO* info) {
  if (hr == DISP_E_EXCEPTION && info) {
    // A server may postpone filling in the details, so this has to run before any field is read.
    if (info->pfnDeferredFillIn) info->pfnDeferredFillIn(info);
    Bstr description(info->bstrDescription);
    Bstr source(info->bstrSource);
    Bstr help(info->bstrHelpFile);
    info->bstrDescription = info->bstrSource = info->bstrHelpFile = nullptr;
    int number = info->wCode;
    // A server reports either wCode or scode. With wCode zero, an scode of 0x800A01C2 gives its
    // low word, 450; one outside that facility is kept whole as a negative number.
    if (number == 0) {
      const HRESULT scode = info->scode;
      number = IsRuntimeError(scode) ? HRESULT_CODE(scode) : static_cast<int>(scode);
    }
    std::string text = AnsiFromBstr(description.get());
    if (text.empty()) text = ErrorDescription(number);
    if (text.empty()) text = "Automation error";
    return Failure(number, text);
  }
  switch (hr) {
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_UNKNOWNNAME:
      return Failure(kErrNoSuchMember);
    case DISP_E_TYPEMISMATCH:
    case DISP_E_BADVARTYPE:
      return Failure(kErrTypeMismatch);
    case DISP_E_BADPARAMCOUNT:
    case DISP_E_NONAMEDARGS:
      return Failure(kErrWrongArgCount, "Wrong number of arguments or invalid property assignment");
    case DISP_E_PARAMNOTOPTIONAL:
      return Failure(kErrArgNotOptional, "Argument not optional");
    case DISP_E_OVERFLOW:
      return Failure(kErrOverflow);
    case DISP_E_BADINDEX:
      return Failure(kErrSubscript);
    case E_OUTOFMEMORY:
      return Failure(kErrOutOfMemory);
    case E_INVALIDARG:
      return Failure(kErrInvalidCall);
    default:
      if (IsRuntimeError(hr)) return Failure(HRESULT_CODE(hr));
      // An unrecognised code keeps its full value: 0x80004005 becomes -2147467259.
      return Failure(static_cast<int>(hr), "Automation error");
  }
}

// Callers pass a pointer that their own VARIANT or ComPtr will release, so this object needs its
// own reference.
DispatchObject::DispatchObject(IDispatch* dispatch) : dispatch_(ComPtr<IDispatch>::share(dispatch)) {}

DISPID DispatchObject::dispid(const std::string& member) {
  for (const KnownMember& known : known_) {
    if (EqualsNoCase(known.name, member)) return known.id;
  }
  const DISPID id = lookup(member);
  known_.push_back({member, id});
  return id;
}

DISPID DispatchObject::lookup(const std::string& member) {
  std::wstring wide = WideFromAnsi(member);
  LPOLESTR name = wide.data();
  DISPID id = DISPID_UNKNOWN;
  const HRESULT hr = dispatch_->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
  if (SUCCEEDED(hr)) return id;
  if (hr == DISP_E_UNKNOWNNAME) throw Failure(kErrNoSuchMember);
  ComPtr<IDispatchEx> ex;
  if (FAILED(dispatch_->QueryInterface(kIidDispatchEx, reinterpret_cast<void**>(ex.put())))) {
    throw Failure(kErrNoSuchMember);
  }
  Bstr bname(SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size())));
  if (!bname.get() && !wide.empty()) throw Failure(kErrOutOfMemory);
  if (FAILED(ex->GetDispID(bname.get(), fdexNameCaseInsensitive, &id))) {
    throw Failure(kErrNoSuchMember);
  }
  return id;
}

Value DispatchObject::invoke(const std::string& member, WORD flags, const std::vector<Value>& args) {
  const DISPID id = dispid(member);
  // Arguments go in reverse order; the holders clear them whatever happens.
  std::vector<Variant> holders(args.size());
  // Invoke needs one contiguous VARIANT array. These are bitwise copies that share strings and
  // references with the holders, so they must never be cleared themselves.
  std::vector<VARIANT> slots(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    VariantFromValue(args[i], holders[args.size() - 1 - i].get());
  }
  for (size_t i = 0; i < args.size(); ++i) slots[i] = *holders[i].get();

  // Automation expects the new value of a property to be passed as a named argument with this id.
  DISPID put_id = DISPID_PROPERTYPUT;
  DISPPARAMS params{slots.data(), nullptr, static_cast<UINT>(slots.size()), 0};
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &put_id;
    params.cNamedArgs = 1;
  }
  Variant result;
  EXCEPINFO info{};
  UINT arg_error = 0;
  // A property write has no result, so null is passed and the untouched "result" converts to Empty
  // at the end.
  HRESULT hr = dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                                 (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) ? nullptr : result.get(), &info,
                                 &arg_error);
  if (hr == DISP_E_MEMBERNOTFOUND && flags == DISPATCH_PROPERTYPUTREF) {
    // An object written to a property that only knows plain assignment.
    info = EXCEPINFO{};
    hr = dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params,
                           nullptr, &info, &arg_error);
  }
  if (FAILED(hr)) throw FailureFromHresult(hr, &info);
  return ValueFromVariant(*result.get());
}

Value DispatchObject::get(const std::string& member) {
  // Both flags are set because a read without arguments looks the same as a method call, and the
  // server decides which one the name is.
  return invoke(member, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {});
}

Value DispatchObject::call(const std::string& member, const std::vector<Value>& args) {
  return invoke(member, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
}

void DispatchObject::put(const std::string& member, const Value& value) {
  // Objects are assigned by reference first; invoke falls back to plain assignment if the server
  // lacks that form.
  invoke(member, value.is_object() ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, {value});
}

// COM must already be initialised on the calling thread. An unregistered name and a failed start
// give the same error number.
ObjectRef DispatchAutomation::create(const std::string& prog_id) {
  const std::wstring wide = WideFromAnsi(prog_id);
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(wide.c_str(), &clsid))) throw Failure(kErrCantCreateObject);
  ComPtr<IDispatch> dispatch;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                              IID_IDispatch, reinterpret_cast<void**>(dispatch.put())))) {
    throw Failure(kErrCantCreateObject);
  }
  return std::make_shared<DispatchObject>(dispatch.get());
}

}  // namespace kestavo::com
