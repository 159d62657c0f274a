// How the COM face reports a failure. Every Failure becomes one HRESULT: the number
// of the classic runtime as scode 0x800A0000 + number, or a number that is itself an
// HRESULT (a host object's failure) as it is. Invoke hands it over in an EXCEPINFO
// (with DISP_E_EXCEPTION), the vtable as its result with an IErrorInfo; both carry
// the source "Kestavo" and the description.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <optional>
#include <string>

#include "platform/failure.h"

namespace kestavo::com {

struct CallError {
  int number;
  std::string description;
};

// The HRESULT that carries a Failure's number.
HRESULT ScodeOf(int number);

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

// Invoke's answer: fills `info` (when given) and returns DISP_E_EXCEPTION.
HRESULT ToException(const CallError& error, EXCEPINFO* info);
// The vtable's answer: sets the thread's IErrorInfo and returns the error's HRESULT.
HRESULT ToErrorInfo(const CallError& error);

}  // namespace kestavo::com
