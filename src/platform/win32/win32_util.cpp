/*
 * Locates the running module and its path, and turns system error codes into exceptions.
 * RaiseLastError hands the thread's last error to RaiseError, which throws a Failure with the
 * number that FailureNumberOf picks.
 */
#include "platform/win32/win32_util.h"

#include <vector>

#include "platform/failure.h"

namespace kestavo::win32 {

// The reference count is left unchanged, so callers must not free the handle.
HMODULE ThisModule() {
  HMODULE module = nullptr;
  ::GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module;
}

std::string ModuleFileName(HMODULE module) {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = ::GetModuleFileNameA(module, buffer.data(), size);
    if (length == 0) return {};
    // A truncated name fills the buffer exactly (with or without its NUL).
    if (length < size - 1) return std::string(buffer.data(), length);
    // A MAX_PATH buffer of 260 takes names up to 258 characters; longer ones go round again with
    // 520, and so on.
    buffer.resize(buffer.size() * 2);
  }
}

int FailureNumberOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return kErrFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_BAD_UNIT:
      return kErrPathNotFound;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return kErrPermissionDenied;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_WRITE_PROTECT:
      return kErrPathFileAccess;
    default:
      return kErrDeviceIo;
  }
}

void RaiseError(DWORD error) { throw Failure(FailureNumberOf(error)); }

// Call it directly after the failed call, as another system call in between may replace the last
// error.
void RaiseLastError() { RaiseError(::GetLastError()); }

}  // namespace kestavo::win32
