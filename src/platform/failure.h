// The one error type that crosses the platform seam.
//
// A platform call or a conversion that fails raises Failure with the number and text
// that a front-end developer knows from the classic automation runtime. Procedures
// that continue after errors catch it in their step runner; procedures without error
// handling let it reach their caller. Nothing raises any other exception on purpose.
#pragma once

#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace kestavo {

// Numbers of the classic automation runtime's errors, with their standard texts.
enum ErrorNumber : int {
  kErrInvalidCall = 5,          // "Invalid procedure call or argument"
  kErrOverflow = 6,             // "Overflow"
  kErrOutOfMemory = 7,          // "Out of memory"
  kErrSubscript = 9,            // "Subscript out of range"
  kErrTypeMismatch = 13,        // "Type mismatch"
  kErrInternal = 51,            // "Internal error": a fault that is not a Failure (a bug)
  kErrFileNotFound = 53,        // "File not found"
  kErrFileAlreadyOpen = 55,     // "File already open"
  kErrDeviceIo = 57,            // "Device I/O error"
  kErrPermissionDenied = 70,    // "Permission denied"
  kErrPathFileAccess = 75,      // "Path/File access error"
  kErrPathNotFound = 76,        // "Path not found"
  kErrObjectNotSet = 91,        // "Object variable or With block variable not set"
  kErrInvalidUseOfNull = 94,    // "Invalid use of Null"
  kErrCantCreateObject = 429,   // "ActiveX component can't create object"
  kErrNoSuchMember = 438,       // "Object doesn't support this property or method"
};

// The standard description of an error number ("" for numbers without one).
const char* ErrorDescription(int number);

class Failure : public std::runtime_error {
 public:
  Failure(int number, std::string description)
      : std::runtime_error(description), number_(number), description_(std::move(description)) {}
  explicit Failure(int number) : Failure(number, ErrorDescription(number)) {}

  int number() const { return number_; }
  const std::string& description() const { return description_; }

 private:
  int number_;
  std::string description_;
};

// The exception in flight as a Failure, for the handlers that let nothing escape
// (the step runner, the COM boundary): a Failure as it is, std::bad_alloc as "Out of
// memory", anything else as kErrInternal "Internal error". Call it in a catch block
// only. (ErrorDescription has no text for kErrInternal: a host object's error 51
// without a description stays an "Automation error".)
Failure FailureInFlight();

}  // namespace kestavo
