// The exports of Kestavo.dll (see kestavo.def).
#include <windows.h>

#include "com/class_factory.h"
#include "com/extension_engine.h"
#include "com/extension_object.h"
#include "com/registration.h"
#include "platform/win32/win32_util.h"

using kestavo::com::Scope;

namespace {

std::wstring ThisModulePath() {
  return kestavo::win32::ModulePath(kestavo::win32::ThisModule());
}

}  // namespace

// Nothing happens under the loader lock.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
  return kestavo::com::GetClassObject(clsid, iid, out, &kestavo::com::MakeExtensionEngine);
}

// Every object handed out keeps the module: extension objects, class factories and
// server locks.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return kestavo::com::LiveObjects() == 0 && kestavo::com::LiveClassFactories() == 0 &&
                 kestavo::com::ServerLocks() == 0
             ? S_OK
             : S_FALSE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  return kestavo::com::Register(Scope::kMachine, ThisModulePath());
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  return kestavo::com::Unregister(Scope::kMachine);
}

// regsvr32 /n /i:user Kestavo.dll registers for the current user only (no
// administrator needed); /u /n /i:user removes that registration.
extern "C" HRESULT STDAPICALLTYPE DllInstall(BOOL install, LPCWSTR command_line) {
  Scope scope;
  if (!kestavo::com::ScopeFromCommandLine(command_line, &scope)) return E_INVALIDARG;
  return install ? kestavo::com::Register(scope, ThisModulePath())
                 : kestavo::com::Unregister(scope);
}
