/*
 * Maps error numbers to their standard texts and turns the exception being handled into a Failure.
 * The one-argument Failure constructor takes its text from this table, so a number missing here
 * gives an empty description.
 */
#include "platform/failure.h"

namespace kestavo {

const char* ErrorDescription(int number) {
  switch (number) {
    case kErrInvalidCall: return "Invalid procedure call or argument";
    case kErrOverflow: return "Overflow";
    case kErrOutOfMemory: return "Out of memory";
    case kErrSubscript: return "Subscript out of range";
    case kErrTypeMismatch: return "Type mismatch";
    case kErrFileNotFound: return "File not found";
    case kErrFileAlreadyOpen: return "File already open";
    case kErrDeviceIo: return "Device I/O error";
    case kErrPermissionDenied: return "Permission denied";
    case kErrPathFileAccess: return "Path/File access error";
    case kErrPathNotFound: return "Path not found";
    case kErrObjectNotSet: return "Object variable or With block variable not set";
    case kErrInvalidUseOfNull: return "Invalid use of Null";
    case kErrCantCreateObject: return "ActiveX component can't create object";
    case kErrNoSuchMember: return "Object doesn't support this property or method";
    default: return "";
  }
}

Failure FailureInFlight() {
  try {
    // Rethrows the current exception so that the handlers below can sort it by type; with none in
    // flight this would end in std::terminate.
    throw;
  } catch (const Failure& f) {
    return f;
  } catch (const std::bad_alloc&) {
    return Failure(kErrOutOfMemory);
  } catch (...) {
    // The text is passed explicitly because the table has none for this number.
    return Failure(kErrInternal, "Internal error");
  }
}

}  // namespace kestavo
