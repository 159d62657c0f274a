// The arguments of _DVExtension's methods as Invoke binds them: strings as BSTR,
// BSTR by reference or VARIANT by reference (as script hosts pass them), the form as
// IDispatch, IDispatch by reference or VARIANT by reference.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

#include "platform/automation.h"
#include "platform/win32/com_ptr.h"

namespace kestavo::com {

// Replaces the caller's BSTR in `slot` with `text` (the old one is freed only once
// the new one is made).
void ReplaceBstr(BSTR* slot, const std::string& text);

// A text argument of Invoke: a BSTR, a BSTR by reference, or a variant by reference
// (a script host's variable) holding anything that converts to text.
class TextArg {
 public:
  // DISP_E_TYPEMISMATCH for an argument that is not text and does not convert.
  HRESULT bind(VARIANT* arg);

  std::string read() const;

  // Writes `text` where the caller sees it; an argument passed by value keeps its text.
  void write(const std::string& text);

 private:
  VARIANT* arg_ = nullptr;
  BSTR text_ = nullptr;  // borrowed from the argument or from converted_
  win32::Variant converted_;
};

// The form argument: an object, by value or by reference, or a variant by
// reference holding one. Nothing is a valid form here; the engine decides.
HRESULT BindForm(VARIANT* arg, ObjectRef* out);

}  // namespace kestavo::com
