// Registration of Kestavo.DVExtension and its type library.
//
// Per machine the keys go under HKEY_LOCAL_MACHINE\Software\Classes, per user under
// HKEY_CURRENT_USER\Software\Classes (no administrator needed):
//   CLSID\{clsid}                    "Kestavo extension object"
//   CLSID\{clsid}\InprocServer32     the module's path, ThreadingModel "Apartment"
//   CLSID\{clsid}\ProgID             "Kestavo.DVExtension"
//   CLSID\{clsid}\TypeLib            {libid}, Version "1.0"
//   Kestavo.DVExtension\CLSID        {clsid}
// and the type library through RegisterTypeLib (RegisterTypeLibForUser per user).
//
// Registering again overwrites, so a module moved to another folder is found there
// after registering it anew. Unregistering what is not registered succeeds: the
// keys are absent either way.
#pragma once

#include <windows.h>

#include <string>

namespace kestavo::com {

enum class Scope { kMachine, kUser };

// `module_path` is the full path of the module that holds the class and the type
// library (resource 1).
HRESULT Register(Scope scope, const std::wstring& module_path);
HRESULT Unregister(Scope scope);

// The scope that DllInstall's command line names: "user" (any case) per user,
// "machine" or nothing per machine. False for anything else.
bool ScopeFromCommandLine(const wchar_t* command_line, Scope* scope);

}  // namespace kestavo::com
