// Late-bound automation over IDispatch: the host's objects as platform objects, and
// CreateObject by programmatic identifier.
//
// Runs on the thread that the front end initialised COM on (an apartment); objects
// are used on that thread only.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/failure.h"
#include "platform/win32/com_ptr.h"

namespace kestavo::com {

// A host object reached through its IDispatch. Member names are resolved with
// GetIDsOfNames and, where that is refused (script class objects answer E_NOTIMPL),
// with IDispatchEx::GetDispID, once per name while this object lives: an object's
// DISPIDs do not change, so the GPS object's members, read on every tick, cost one
// Invoke each. A name that is not found is asked again next time. get() reads a
// property or calls a method without arguments; call() calls a method or reads an
// indexed property; put() writes a property (an object value is set by reference
// first). Errors raise Failure: an unknown member 438, an exception of the object
// its own number and description, other refusals the number that the classic
// automation runtime gives them.
class DispatchObject : public Object {
 public:
  // Adds a reference of its own; `dispatch` must not be null.
  explicit DispatchObject(IDispatch* dispatch);

  Value get(const std::string& member) override;
  Value call(const std::string& member, const std::vector<Value>& args) override;
  void put(const std::string& member, const Value& value) override;

  IDispatch* dispatch() const { return dispatch_.get(); }

 private:
  DISPID dispid(const std::string& member);
  DISPID lookup(const std::string& member);
  Value invoke(const std::string& member, WORD flags, const std::vector<Value>& args);

  struct KnownMember {
    std::string name;
    DISPID id;
  };
  win32::ComPtr<IDispatch> dispatch_;
  std::vector<KnownMember> known_;  // the names found so far, in any case

};

class DispatchAutomation : public Automation {
 public:
  // CLSIDFromProgID and CoCreateInstance; raises 429 when either fails.
  ObjectRef create(const std::string& prog_id) override;
};

// A value from a VARIANT (by-reference variants are followed). Booleans become
// flags, I2 and UI1 16-bit integers, I4 and the other integer types that fit 32-bit
// integers, R4, R8, CY, DATE and DECIMAL doubles, BSTR ANSI text, an IDispatch (or
// an IUnknown that gives one) an object (null: Nothing). A missing optional argument
// is Empty. Anything else (arrays, errors, a null by-reference pointer) raises 13.
Value ValueFromVariant(const VARIANT& v);
// Fills `out` (which must be empty) from a value. An object that is not a
// DispatchObject raises 13.
void VariantFromValue(const Value& value, VARIANT* out);

// The Failure that the classic automation runtime raises for an HRESULT that a call
// failed with; for DISP_E_EXCEPTION, `info` gives the object's own number and text
// (and is freed).
Failure FailureFromHresult(HRESULT hr, EXCEPINFO* info);

}  // namespace kestavo::com
