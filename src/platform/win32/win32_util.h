// What the Win32 code shares (the implementations here and the COM face): handle
// conversions, this module and its path, owning wrappers and the one translation of
// system error codes into Failure numbers. It includes <windows.h>.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/window_manager.h"

namespace kestavo::win32 {

// Window handles are 32 bits wide on Win64 too; the system sign-extends them.
inline HWND ToHwnd(Hwnd window) {
  return reinterpret_cast<HWND>(static_cast<std::intptr_t>(window));
}
inline Hwnd FromHwnd(HWND window) {
  return static_cast<Hwnd>(reinterpret_cast<std::intptr_t>(window));
}

// The module this code is linked into (Kestavo.dll, or a test program), found from
// the address of one of its functions. Never fails for code that is running.
HMODULE ThisModule();
// The full path of a module (GetModuleFileNameW), whatever its length; "" when
// Windows cannot tell it (GetLastError says why).
std::wstring ModulePath(HMODULE module);

// The Failure number for a system error of a file or program call:
//   53 file not found; 76 path not found or no such drive; 70 the file is locked by
//   another program; 75 access denied, a folder, a bad name or network path;
//   55 not raised here (the caller knows when a file is merely open elsewhere);
//   57 everything else (the device failed, the disk is full, ...).
int FailureNumberOf(DWORD error);
// Raises the Failure for GetLastError() (or for `error`).
[[noreturn]] void RaiseLastError();
[[noreturn]] void RaiseError(DWORD error);

// An owned kernel handle (file, process, thread, event), closed once.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = other.release();
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  HANDLE get() const { return handle_; }
  // CreateFile fails with INVALID_HANDLE_VALUE, most other calls with NULL.
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE release() {
    HANDLE h = handle_;
    handle_ = nullptr;
    return h;
  }
  void reset() {
    if (valid()) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// An owned registry key, closed once.
class UniqueKey {
 public:
  UniqueKey() = default;
  explicit UniqueKey(HKEY key) : key_(key) {}
  ~UniqueKey() { close(); }
  UniqueKey(const UniqueKey&) = delete;
  UniqueKey& operator=(const UniqueKey&) = delete;

  HKEY get() const { return key_; }
  // For out-parameters: closes what is held and gives the slot.
  HKEY* put() {
    close();
    return &key_;
  }
  // Closes the key now: the result of RegCloseKey. The key is given up either way.
  LONG close() {
    if (key_ == nullptr) return ERROR_SUCCESS;
    const LONG result = ::RegCloseKey(key_);
    key_ = nullptr;
    return result;
  }

 private:
  HKEY key_ = nullptr;
};

}  // namespace kestavo::win32
