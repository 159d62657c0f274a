#include "host/resources.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/host.h"

namespace kestavo::host_standin {
namespace {

// Kernel handles of this process from the system's handle table; -1 when it cannot
// be read. Wine answers GetProcessHandleCount with 0, but lists the handles.
long ListedHandles() {
  using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return -1;
  struct Entry {
    ULONG owner;
    BYTE type, flags;
    USHORT value;
    PVOID object;
    ACCESS_MASK access;
  };
  constexpr ULONG kSystemHandleInformation = 16;
  constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    ULONG needed = 0;
    const LONG status = query(kSystemHandleInformation, buffer.data(),
                              static_cast<ULONG>(buffer.size()), &needed);
    if (status == kInfoLengthMismatch) {
      buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
      continue;
    }
    if (status < 0) return -1;
    break;
  }
  ULONG count = 0;
  std::memcpy(&count, buffer.data(), sizeof count);
  const auto* entries = reinterpret_cast<const Entry*>(buffer.data() + sizeof(ULONG_PTR));
  long mine = 0;
  for (ULONG i = 0; i < count; ++i) {
    if (entries[i].owner == GetCurrentProcessId()) ++mine;
  }
  return mine;
}

// GDI objects of this process by probing the handle table's slots; Wine keeps
// GetGuiResources at 0 but takes a slot number as a handle.
long ProbedGdiObjects() {
  long n = 0;
  for (UINT_PTR slot = 1; slot < 0x10000; ++slot) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(slot)) != 0) ++n;
  }
  return n;
}

// Google Earth's windows live in the picture box too; only this process's count.
BOOL CALLBACK CountChild(HWND hwnd, LPARAM count) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == GetCurrentProcessId()) ++*reinterpret_cast<long*>(count);
  return TRUE;
}

BOOL CALLBACK CountOwnWindows(HWND hwnd, LPARAM count) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != GetCurrentProcessId()) return TRUE;
  ++*reinterpret_cast<long*>(count);
  EnumChildWindows(hwnd, CountChild, count);
  return TRUE;
}

}  // namespace

void Resources() {
  DWORD handles = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handles);
  long windows = 0;
  EnumWindows(CountOwnWindows, reinterpret_cast<LPARAM>(&windows));
  Say("resources handles=%lu gdi=%lu user=%lu listed-handles=%ld probed-gdi=%ld windows=%ld",
      handles, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS),
      GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), ListedHandles(), ProbedGdiObjects(),
      windows);
}

}  // namespace kestavo::host_standin
