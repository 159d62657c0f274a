// Reading what registration left in the registry.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace kestavo::com::testing {

// The string value `name` ("" for the default) of `root`\`path`; nullopt when the key
// or the value is absent.
inline std::optional<std::wstring> ReadString(HKEY root, const std::wstring& path,
                                              const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  wchar_t buffer[1024];
  DWORD bytes = sizeof buffer;
  DWORD type = 0;
  const LSTATUS status =
      RegQueryValueExW(key, *name ? name : nullptr, nullptr, &type,
                       reinterpret_cast<BYTE*>(buffer), &bytes);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return std::wstring(buffer, bytes / sizeof(wchar_t)).c_str();
}

}  // namespace kestavo::com::testing
