/*
 * Finds the running module and its path, and turns system error codes into thrown Failures.
 * RaiseLastError reads the thread's last error and hands it to RaiseError, which maps it through
 * FailureNumberOf; call it before any other system call can overwrite that error.
 */
#include "platform/win32/win32_util.h"

#include "platform/failure.h"

namespace kestavo::win32 {

HMODULE ThisModule() {
  HMODULE module = nullptr;
  ::GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module;
}

std::wstring ModulePath(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD got = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (got == 0) return L"";
    // A truncated name fills the buffer.
    if (got < path.size()) {
      // `got` leaves out the terminating null, so a full buffer means truncation. The size doubles
      // until the name fits: 260, 520, 1040 and so on.
      path.resize(got);
      return path;
    }
    path.resize(path.size() * 2);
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
    // Codes not listed, ERROR_DISK_FULL among them, end up here.
    default:
      return kErrDeviceIo;
  }
}

void RaiseError(DWORD error) { throw Failure(FailureNumberOf(error)); }

void RaiseLastError() { RaiseError(::GetLastError()); }

}  // namespace kestavo::win32
