// Replaces a function that this program imports from a system DLL, for as long as
// the hook lives: the entry of the program's import address table is pointed at the
// test's function. Calls from code linked into the program (Kestavo's static
// libraries) go through that table; calls inside the system DLLs do not.
#pragma once

#include <windows.h>

namespace kestavo::testing_support {

class ImportHook {
 public:
  // `dll` as the import table names it ("kernel32.dll", any case). Throws
  // std::runtime_error when the program does not import `function` from it.
  ImportHook(const char* dll, const char* function, void* replacement);
  ~ImportHook();
  ImportHook(const ImportHook&) = delete;
  ImportHook& operator=(const ImportHook&) = delete;

  // The function the entry held before.
  void* original() const { return original_; }

 private:
  void** slot_ = nullptr;
  void* original_ = nullptr;
};

}  // namespace kestavo::testing_support
