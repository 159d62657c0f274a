/*
 * Finds the address slot of one imported function by walking the running program's own PE headers
 * in memory, and swaps the pointer in it. FindImport yields the slot or null, which the
 * constructor turns into an exception. The constructor keeps the old pointer before Store writes
 * the new one, and the destructor stores it back, so hooks on the same function must end in the
 * reverse order of their making.
 */
#include "windows/win32/import_hook.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace kestavo::testing_support {
namespace {

void** FindImport(const char* dll, const char* function) {
  auto* const base = reinterpret_cast<BYTE*>(::GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       entry->Name != 0; ++entry) {
    if (::lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
    // The names stay in the lookup table; the address table holds the bound functions.
    const DWORD lookup = entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk
                                                        : entry->FirstThunk;
    auto* name = reinterpret_cast<IMAGE_THUNK_DATA*>(base + lookup);
    auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    for (; name->u1.AddressOfData != 0; ++name, ++slot) {
      // An import by ordinal has no name to compare. The loop still advances both pointers, since
      // name and slot must stay at the same index.
      if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
      const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(
          base + name->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) == 0) {
        return reinterpret_cast<void**>(&slot->u1.Function);
      }
    }
  }
  return nullptr;
}

void Store(void** slot, void* value) {
  DWORD protection = 0;
  // The import table may be read-only once the program is loaded, so the page is made writable for
  // the store and then given its former protection again.
  if (!::VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) {
    throw std::runtime_error("VirtualProtect failed");
  }
  *slot = value;
  ::VirtualProtect(slot, sizeof *slot, protection, &protection);
}

}  // namespace

ImportHook::ImportHook(const char* dll, const char* function, void* replacement)
    : slot_(FindImport(dll, function)) {
  if (slot_ == nullptr) {
    throw std::runtime_error(std::string("this program imports no ") + function + " from " + dll);
  }
  original_ = *slot_;
  Store(slot_, replacement);
}

ImportHook::~ImportHook() { Store(slot_, original_); }

}  // namespace kestavo::testing_support
