#include "com/registration.h"

#include <oleauto.h>

#include "com/guids.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/win32_util.h"

#if defined(__MINGW32__)
// oleaut32 exports these since Windows Vista; mingw-w64's headers do not declare them.
extern "C" HRESULT WINAPI RegisterTypeLibForUser(ITypeLib* library, OLECHAR* path,
                                                 OLECHAR* help_dir);
extern "C" HRESULT WINAPI UnRegisterTypeLibForUser(REFGUID libid, WORD major, WORD minor,
                                                   LCID lcid, SYSKIND syskind);
#endif

namespace kestavo::com {
namespace {

using win32::ComPtr;
using win32::UniqueKey;

HKEY RootOf(Scope scope) {
  return scope == Scope::kUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

std::wstring ClassesKey(const std::wstring& sub) { return L"Software\\Classes\\" + sub; }

// Creates `path` under `root` and sets its value `name` ("" for the default).
LSTATUS SetString(HKEY root, const std::wstring& path, const wchar_t* name,
                  const std::wstring& value) {
  UniqueKey key;
  LSTATUS status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_SET_VALUE, nullptr, key.put(), nullptr);
  if (status != ERROR_SUCCESS) return status;
  const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        bytes);
}

// Deletes `path` with everything below it; a key that is not there is no error.
LSTATUS DeleteTree(HKEY root, const std::wstring& path) {
  LSTATUS status = RegDeleteTreeW(root, path.c_str());
  if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  if (status != ERROR_SUCCESS) return status;
  // RegDeleteTreeW has normally removed the key itself as well, so "not found" is the expected
  // answer here and counts as success.
  status = RegDeleteKeyW(root, path.c_str());
  return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

#ifdef _WIN64
constexpr SYSKIND kSysKind = SYS_WIN64;
#else
constexpr SYSKIND kSysKind = SYS_WIN32;
#endif

}  // namespace

HRESULT Register(Scope scope, const std::wstring& module_path) {
  if (module_path.empty()) return E_UNEXPECTED;
  ComPtr<ITypeLib> library;
  HRESULT hr = LoadTypeLibEx(module_path.c_str(), REGKIND_NONE, library.put());
  if (FAILED(hr)) return hr;

  const HKEY root = RootOf(scope);
  const std::wstring clsid = ClassesKey(std::wstring(L"CLSID\\") + kClsidText);
  const std::wstring prog_id = ClassesKey(kProgId);
  const struct {
    std::wstring path;
    const wchar_t* name;
    std::wstring value;
  } values[] = {
      {clsid, nullptr, kClassName},
      {clsid + L"\\InprocServer32", nullptr, module_path},
      {clsid + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
      {clsid + L"\\ProgID", nullptr, kProgId},
      {clsid + L"\\TypeLib", nullptr, kLibIdText},
      {clsid + L"\\Version", nullptr, kLibVersionText},
      {prog_id, nullptr, kClassName},
      {prog_id + L"\\CLSID", nullptr, kClsidText},
  };
  for (const auto& v : values) {
    const LSTATUS status = SetString(root, v.path, v.name, v.value);
    if (status != ERROR_SUCCESS) {
      Unregister(scope);
      return HRESULT_FROM_WIN32(status);
    }
  }

  std::wstring path = module_path;
  hr = scope == Scope::kUser ? RegisterTypeLibForUser(library.get(), path.data(), nullptr)
                             : RegisterTypeLib(library.get(), path.data(), nullptr);
  if (FAILED(hr)) {
    Unregister(scope);
    return hr;
  }
  return S_OK;
}

HRESULT Unregister(Scope scope) {
  const HKEY root = RootOf(scope);
  LSTATUS status = DeleteTree(root, ClassesKey(std::wstring(L"CLSID\\") + kClsidText));
  const LSTATUS prog = DeleteTree(root, ClassesKey(kProgId));
  if (status == ERROR_SUCCESS) status = prog;

  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);

  // A library that was never registered (in this scope) is left alone.
  UniqueKey library;
  const std::wstring library_key =
      ClassesKey(std::wstring(L"TypeLib\\") + kLibIdText + L"\\" + kLibVersionText);
  if (RegOpenKeyExW(root, library_key.c_str(), 0, KEY_READ, library.put()) != ERROR_SUCCESS) {
    return S_OK;
  }
  return scope == Scope::kUser
             ? UnRegisterTypeLibForUser(LIBID_Kestavo, kLibMajor, kLibMinor, LOCALE_NEUTRAL, kSysKind)
             : UnRegisterTypeLib(LIBID_Kestavo, kLibMajor, kLibMinor, LOCALE_NEUTRAL, kSysKind);
}

// Writes `scope` only when it returns true. The whole text has to match: "USER" is accepted, "user
// " with a trailing blank is not.
bool ScopeFromCommandLine(const wchar_t* command_line, Scope* scope) {
  if (!command_line || !*command_line ||
      CompareStringOrdinal(command_line, -1, L"machine", -1, TRUE) == CSTR_EQUAL) {
    *scope = Scope::kMachine;
    return true;
  }
  if (CompareStringOrdinal(command_line, -1, L"user", -1, TRUE) == CSTR_EQUAL) {
    *scope = Scope::kUser;
    return true;
  }
  return false;
}

}  // namespace kestavo::com
