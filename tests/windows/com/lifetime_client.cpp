// kestavo-lifetime-client.exe: a front end that loads Kestavo.dll as a careless host
// or a script host may, and checks that the module's lifetime holds.
//
//   kestavo-lifetime-client.exe <case> <Kestavo.dll> <data folder>
//
// It copies the DLL and the data files into a folder of its own, registers
// "Drivolan.SDK" and "Drivolan.GPS" as class objects of this process (their ProgIDs
// under HKEY_CLASSES_ROOT, given back as they were at the end) and runs one case:
//   factory-held    a class factory kept without LockServer across
//                   CoFreeUnusedLibrariesEx, then used
//   two-apartments  a second single-threaded apartment asks for an object while the
//                   first one's lives, in either order, the main thread pumping
//   gps-cycles      five rounds of load, create, release and FreeLibrary, counting
//                   the references to the host's GPS object
//   boundary        LockServer(FALSE) once too often, DISPPARAMS without rgvarg, a
//                   form whose Tag comes back as a null reference
//   wrong-thread-release  the main thread's object released for the last time on a
//                   worker thread, then the next object made and released on the
//                   main thread
//   owner-thread-exits  an object's own thread ends (with and without
//                   CoUninitialize); the object then works and is released from the
//                   main thread
//   local-server    "Drivolan.GPS" served by kestavo-local-gps-server.exe (its path
//                   the fourth argument) through LocalServer32, as an EXE front end
//                   serves it: Kestavo creates it, reads a fix through it and
//                   releases it
// Each check prints "ok ..." or "FAIL ..."; the exit code is 0 when all passed. A
// crash of this program (a call into an unloaded DLL) fails the test as well.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "com/guids.h"
#include "fake_dispatch.h"
#include "local_gps_server.h"
#include "platform/win32/com_ptr.h"
#include "scratch_folder.h"

namespace {

using kestavo::win32::Bstr;
using kestavo::win32::ComPtr;
using kestavo::win32::Variant;
using kestavo::com::testing::FakeDispatch;

constexpr char kTimerFormCaption[] = "Kestavo Control Form";
// The host's classes as this process offers them; CLSIDs of the test's own.
constexpr CLSID kClsidSdk = {
    0x5b0e2a61, 0x3f2c, 0x4d8e, {0x9a, 0x41, 0x12, 0x6c, 0x70, 0x2e, 0x91, 0x01}};
constexpr CLSID kClsidGps = {
    0x5b0e2a61, 0x3f2c, 0x4d8e, {0x9a, 0x41, 0x12, 0x6c, 0x70, 0x2e, 0x91, 0x02}};

int failures = 0;

void Check(bool passed, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::printf("%s %s\n", passed ? "ok  " : "FAIL", text);
  std::fflush(stdout);
  if (!passed) ++failures;
}

// A step passed without a check of its own: a crash on the way there would have
// ended the program (ReportCrash).
void Progress(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::printf("---- %s\n", text);
  std::fflush(stdout);
}

std::wstring Wide(const std::string& s) {
  std::wstring w;
  for (unsigned char c : s) w.push_back(c);
  return w;
}

// A path from the command line: a Linux path (the build's) is reached through Z:.
std::wstring WindowsPath(const std::string& path) {
  std::wstring w = Wide(path);
  if (!w.empty() && w[0] == L'/') w = L"Z:" + w;
  for (wchar_t& c : w) {
    if (c == L'/') c = L'\\';
  }
  return w;
}

// Handles messages for `ms`, or until `handle` is signalled.
void Pump(DWORD ms, HANDLE handle = nullptr) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    const DWORD passed = GetTickCount() - start;
    if (passed >= ms) return;
    const DWORD n = handle ? 1 : 0;
    if (MsgWaitForMultipleObjects(n, &handle, FALSE, ms - passed, QS_ALLINPUT) == WAIT_OBJECT_0 &&
        handle) {
      return;
    }
  }
}

BOOL CALLBACK CountTimerWindow(HWND window, LPARAM count) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char caption[64] = "";
  GetWindowTextA(window, caption, sizeof caption);
  if (process == GetCurrentProcessId() && std::strcmp(caption, kTimerFormCaption) == 0) {
    ++*reinterpret_cast<int*>(count);
  }
  return TRUE;
}

// Kestavo's timer windows that belong to this process (other tests may run beside).
int TimerWindowsOfThisProcess() {
  int count = 0;
  EnumWindows(&CountTimerWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

// The folder of this run: Kestavo.dll and its data files.
class Folder {
 public:
  Folder(const std::string& test_case, const std::string& dll, const std::string& data) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path_ = std::wstring(temp) + L"kestavo-lifetime-" + Wide(test_case) + L"-" +
            std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(path_.c_str(), nullptr);
    dll_ = path_ + L"\\Kestavo.dll";
    bool copied = CopyFileW(WindowsPath(dll).c_str(), dll_.c_str(), FALSE);
    for (const wchar_t* name :
         {L"Net.kml.ini", L"GPS.kml.ini", L"Mode.kml.ini", L"Zooms.ini", L"RoadZooms.ini"}) {
      copied = CopyFileW((WindowsPath(data) + L"\\" + name).c_str(),
                         (path_ + L"\\" + name).c_str(), FALSE) && copied;
    }
    Check(copied, "the DLL and its data files copied into a folder of this run");
  }
  ~Folder() {
    kestavo::com::RemoveScratchFolder(path_);
  }
  const std::wstring& dll() const { return dll_; }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
  std::wstring dll_;
};

// Kestavo.dll loaded by this thread with LoadLibrary, and its exports.
class Module {
 public:
  explicit Module(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {
    if (!module_) return;
    get_class_object_ = reinterpret_cast<decltype(get_class_object_)>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DllGetClassObject")));
    can_unload_now_ = reinterpret_cast<decltype(can_unload_now_)>(
        reinterpret_cast<void*>(GetProcAddress(module_, "DllCanUnloadNow")));
  }
  ~Module() { free(); }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  bool loaded() const { return module_ && get_class_object_ && can_unload_now_; }
  ComPtr<IClassFactory> factory() const {
    ComPtr<IClassFactory> factory;
    if (loaded()) {
      get_class_object_(CLSID_DVExtension, IID_IClassFactory,
                        reinterpret_cast<void**>(factory.put()));
    }
    return factory;
  }
  HRESULT can_unload_now() const { return can_unload_now_(); }
  void free() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
  }

 private:
  HMODULE module_;
  HRESULT(STDAPICALLTYPE* get_class_object_)(REFCLSID, REFIID, void**) = nullptr;
  HRESULT(STDAPICALLTYPE* can_unload_now_)() = nullptr;
};

bool Loaded(const std::wstring& dll) { return GetModuleHandleW(dll.c_str()) != nullptr; }

// A new extension object from `factory`, or the failure.
HRESULT Create(IClassFactory* factory, ComPtr<IDispatch>* out) {
  if (!factory) return E_POINTER;
  return factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(out->put()));
}

// Invoke with text arguments by reference (left to right), as a front end calls.
HRESULT Call(IDispatch* object, DISPID id, std::vector<Bstr*> args, VARIANT* result,
             EXCEPINFO* info, VARIANT* form = nullptr) {
  std::vector<VARIANT> slots;
  if (form) slots.push_back(*form);
  for (size_t i = args.size(); i-- > 0;) {
    VARIANT v;
    V_VT(&v) = VT_BSTR | VT_BYREF;
    V_BSTRREF(&v) = args[i]->ref();
    slots.push_back(v);
  }
  DISPPARAMS params{slots.data(), nullptr, static_cast<UINT>(slots.size()), 0};
  return object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, info, nullptr);
}

// ProcessCommand(CMD, frm) with the form by value, as a front end calls it.
HRESULT Command(IDispatch* object, IDispatch* form, Bstr* cmd, EXCEPINFO* info) {
  VARIANT frm;
  V_VT(&frm) = VT_DISPATCH;
  V_DISPATCH(&frm) = form;
  Variant result;
  return Call(object, kestavo::com::kDispProcessCommand, {cmd}, result.get(), info, &frm);
}

std::wstring Label(IDispatch* object, const wchar_t* name) {
  Bstr label(SysAllocString(name));
  Bstr format(SysAllocString(L""));
  Variant result;
  if (FAILED(Call(object, kestavo::com::kDispReturnLabel, {&label, &format}, result.get(),
                  nullptr)) ||
      V_VT(result.get()) != VT_BSTR) {
    return L"<failed>";
  }
  return V_BSTR(result.get());
}

// The host's class objects: each creation hands out the one object of its class.
class HostClass final : public IClassFactory {
 public:
  explicit HostClass(FakeDispatch* object) : object_(object) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // lives on the stack
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    ++created_;
    return object_->QueryInterface(iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
  int created() const { return created_; }

 private:
  FakeDispatch* object_;
  ULONG refs_ = 1;
  int created_ = 0;
};

// "ProgID\CLSID" pointing at `clsid` while it lives; what was there comes back.
class ProgIdKey {
 public:
  ProgIdKey(const wchar_t* prog_id, const CLSID& clsid) : key_(std::wstring(prog_id) + L"\\CLSID") {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key_.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      wchar_t value[64] = L"";
      DWORD size = sizeof value - sizeof(wchar_t);
      if (RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value),
                           &size) == ERROR_SUCCESS) {
        previous_ = value;
        had_value_ = true;
      }
      RegCloseKey(key);
    }
    wchar_t text[64];
    StringFromGUID2(clsid, text, 64);
    Check(Set(text), "%ls registered", prog_id);
    prog_id_ = prog_id;
  }
  ~ProgIdKey() {
    if (had_value_) {
      Set(previous_);
    } else {
      RegDeleteTreeW(HKEY_CLASSES_ROOT, prog_id_.c_str());
    }
  }

 private:
  bool Set(const std::wstring& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
      return false;
    }
    const LONG r = RegSetValueExW(key, nullptr, 0, REG_SZ,
                                  reinterpret_cast<const BYTE*>(value.c_str()),
                                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
  }

  std::wstring key_;
  std::wstring prog_id_;
  std::wstring previous_;
  bool had_value_ = false;
};

// The front end's side: an apartment on the main thread and the host's classes.
struct Host {
  Host()
      : sdk(FakeDispatch::Make()),
        gps(FakeDispatch::Make()),
        sdk_class(sdk),
        gps_class(gps),
        sdk_key(L"Drivolan.SDK", kClsidSdk),
        gps_key(L"Drivolan.GPS", kClsidGps) {
    sdk->member(L"getinfo", [](WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*) {
      if (result) {
        V_VT(result) = VT_I4;
        V_I4(result) = 1;
      }
      return S_OK;
    });
    gps->text_property(L"valid", L"False");
    const DWORD context = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER;
    Check(SUCCEEDED(CoRegisterClassObject(kClsidSdk, &sdk_class, context, REGCLS_MULTIPLEUSE,
                                          &sdk_cookie)) &&
              SUCCEEDED(CoRegisterClassObject(kClsidGps, &gps_class, context, REGCLS_MULTIPLEUSE,
                                              &gps_cookie)),
          "the host's classes offered");
  }
  ~Host() {
    CoRevokeClassObject(sdk_cookie);
    CoRevokeClassObject(gps_cookie);
    sdk->Release();
    gps->Release();
  }

  FakeDispatch* sdk;
  FakeDispatch* gps;
  HostClass sdk_class;
  HostClass gps_class;
  ProgIdKey sdk_key;
  ProgIdKey gps_key;
  DWORD sdk_cookie = 0;
  DWORD gps_cookie = 0;
};

// Releases the last object (its shutdown handles this thread's messages) and checks
// that it took no longer than `limit_ms` (by default the shutdown's five seconds of
// waiting and some) and left no timer window behind.
void ReleaseLast(ComPtr<IDispatch>& object, const char* who, DWORD limit_ms = 7000) {
  const DWORD start = GetTickCount();
  object = ComPtr<IDispatch>();
  const DWORD took = GetTickCount() - start;
  Check(took < limit_ms, "%s: the release took %lu ms (less than %lu)", who, took, limit_ms);
  Check(TimerWindowsOfThisProcess() == 0, "%s: no timer window is left after the last release",
        who);
}

// Frees the module and keeps pumping: a timer window left behind would now tick into
// freed code.
void FreeAndPump(Module& module, const std::wstring& dll, const char* who) {
  Check(module.can_unload_now() == S_OK, "%s: DllCanUnloadNow answers S_OK with nothing alive",
        who);
  module.free();
  Check(!Loaded(dll), "%s: FreeLibrary unloads the DLL", who);
  Pump(1000);
  Progress("%s: a second of messages with the DLL gone", who);
}

// --- the cases ------------------------------------------------------------------

// Loads the DLL, calls one of its registration exports and frees it again.
HRESULT CallExport(const std::wstring& dll, const char* name) {
  HMODULE module = LoadLibraryW(dll.c_str());
  if (!module) return HRESULT_FROM_WIN32(GetLastError());
  auto* call = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
      reinterpret_cast<void*>(GetProcAddress(module, name)));
  const HRESULT hr = call ? call() : E_NOTIMPL;
  FreeLibrary(module);
  return hr;
}

void FactoryHeld(const Folder& folder) {
  Check(CallExport(folder.dll(), "DllRegisterServer") == S_OK, "DllRegisterServer");
  Check(!Loaded(folder.dll()), "the DLL is not loaded before COM loads it");

  ComPtr<IClassFactory> factory;
  const HRESULT got = CoGetClassObject(CLSID_DVExtension, CLSCTX_INPROC_SERVER,
                                       nullptr, IID_IClassFactory,
                                       reinterpret_cast<void**>(factory.put()));
  Check(SUCCEEDED(got) && factory.get(), "CoGetClassObject (0x%08lx)",
        static_cast<unsigned long>(got));
  CoFreeUnusedLibrariesEx(0, 0);
  CoFreeUnusedLibraries();
  const bool kept = Loaded(folder.dll());
  Check(kept, "a class factory held without LockServer keeps the DLL across "
              "CoFreeUnusedLibrariesEx");
  if (!kept || !factory.get()) {
    // Its next call, Release included, would run in unmapped memory.
    factory.release();
    return;
  }
  ComPtr<IDispatch> object;
  const HRESULT made = Create(factory.get(), &object);
  Check(made == S_OK, "the held factory makes an object (0x%08lx)",
        static_cast<unsigned long>(made));
  if (object.get()) {
    Check(Label(object.get(), L"ge_tilt") == L"45", "the object answers ge_tilt 45");
    Pump(300);
    ReleaseLast(object, "factory-held");
  }
  CoFreeUnusedLibrariesEx(0, 0);
  Check(Loaded(folder.dll()), "the factory still keeps the DLL after the object's release");
  factory = ComPtr<IClassFactory>();
  CoFreeUnusedLibrariesEx(0, 0);
  Check(!Loaded(folder.dll()),
        "with the factory released, CoFreeUnusedLibrariesEx unloads the DLL");
  Pump(1000);
  Progress("a second of messages with the DLL gone");
  Check(CallExport(folder.dll(), "DllUnregisterServer") == S_OK, "DllUnregisterServer");
}

// The second apartment's side: a thread of its own, with the DLL loaded by itself.
struct SecondApartment {
  std::wstring dll;
  bool hold = false;         // keep the object until `go` is signalled
  HANDLE created = nullptr;  // signalled once the creation was answered
  HANDLE go = nullptr;
  HRESULT answer = E_FAIL;
  std::wstring tilt;

  static DWORD WINAPI Run(void* param) {
    auto* self = static_cast<SecondApartment*>(param);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
      Module module(self->dll);
      ComPtr<IDispatch> object;
      {
        ComPtr<IClassFactory> factory = module.factory();
        self->answer = Create(factory.get(), &object);
      }
      if (object.get()) self->tilt = Label(object.get(), L"ge_tilt");
      SetEvent(self->created);
      if (self->hold) {
        Pump(INFINITE, self->go);
      } else {
        Pump(300);
      }
      object = ComPtr<IDispatch>();
    }
    CoUninitialize();
    return 0;
  }
};

// Starts the second apartment's thread; `hold` keeps its object until EndSecond.
HANDLE StartSecond(SecondApartment& second, const std::wstring& dll, bool hold) {
  second.dll = dll;
  second.hold = hold;
  second.created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  second.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return CreateThread(nullptr, 0, &SecondApartment::Run, &second, 0, nullptr);
}

void EndSecond(SecondApartment& second, HANDLE thread) {
  SetEvent(second.go);
  Pump(30000, thread);
  Check(WaitForSingleObject(thread, 0) == WAIT_OBJECT_0, "the second apartment's thread ended");
  CloseHandle(thread);
  CloseHandle(second.created);
  CloseHandle(second.go);
}

constexpr char kLogPath[] = "C:\\kestavo.txt";

std::string LogText() {
  std::ifstream log(kLogPath, std::ios::binary);
  std::stringstream text;
  text << log.rdbuf();
  return text.str();
}

// Whether the log grew, after its first `from` bytes, by the refusal of `thread`.
bool LogHasRefusalOf(DWORD thread, size_t from) {
  const std::string text = LogText();
  return text.size() > from &&
         text.find("refused: DVExtension created on thread " + std::to_string(thread) + " ",
                   from) != std::string::npos;
}

void TwoApartments(const Folder& folder) {
  // The main thread's object first; the second apartment asks while it lives.
  {
    Module module(folder.dll());
    ComPtr<IDispatch> first;
    Check(Create(module.factory().get(), &first) == S_OK, "main first: the main thread's object");
    Pump(300);
    SecondApartment second;
    const size_t log_size = LogText().size();
    HANDLE thread = StartSecond(second, folder.dll(), false);
    const DWORD second_id = GetThreadId(thread);
    EndSecond(second, thread);
    Check(second.answer == RPC_E_WRONG_THREAD,
          "main first: the second apartment is refused with RPC_E_WRONG_THREAD (0x%08lx)",
          static_cast<unsigned long>(second.answer));
    Check(LogHasRefusalOf(second_id, log_size), "main first: the refusal is in the log");
    Check(Label(first.get(), L"ge_tilt") == L"45", "main first: the main thread's object answers");
    ReleaseLast(first, "main first");
    FreeAndPump(module, folder.dll(), "main first");
  }
  // With nothing alive, another thread may start: it takes the module, and the main
  // thread is refused until its object has gone.
  {
    SecondApartment second;
    HANDLE thread = StartSecond(second, folder.dll(), true);
    Pump(30000, second.created);
    Check(second.answer == S_OK && second.tilt == L"45",
          "second first: the second apartment's object, with nothing else alive (0x%08lx)",
          static_cast<unsigned long>(second.answer));
    Module module(folder.dll());
    ComPtr<IDispatch> refused;
    const HRESULT answer = Create(module.factory().get(), &refused);
    Check(answer == RPC_E_WRONG_THREAD,
          "second first: the main thread is refused while it lives (0x%08lx)",
          static_cast<unsigned long>(answer));
    refused = ComPtr<IDispatch>();  // on the old code: the object that should not exist
    EndSecond(second, thread);
    Check(TimerWindowsOfThisProcess() == 0, "second first: its release left no timer window");
    ComPtr<IDispatch> after;
    Check(Create(module.factory().get(), &after) == S_OK,
          "second first: the main thread's object once it has gone");
    Pump(300);
    ReleaseLast(after, "second first");
    FreeAndPump(module, folder.dll(), "second first");
  }
}

void GpsCycles(const Folder& folder, Host& host) {
  const ULONG before = host.gps->refs();
  for (int cycle = 1; cycle <= 5; ++cycle) {
    Module module(folder.dll());
    ComPtr<IDispatch> object;
    Check(Create(module.factory().get(), &object) == S_OK, "cycle %d: an object", cycle);
    Check(host.gps_class.created() == cycle && host.gps->refs() > before,
          "cycle %d: it opened the host's GPS object (%d made, %lu references)", cycle,
          host.gps_class.created(), host.gps->refs());
    Pump(300);
    ReleaseLast(object, "gps-cycles");
    Check(module.can_unload_now() == S_OK, "cycle %d: DllCanUnloadNow S_OK", cycle);
    module.free();
    Check(!Loaded(folder.dll()), "cycle %d: unloaded", cycle);
    Check(host.gps->refs() == before, "cycle %d: the GPS object is back to %lu references (%lu)",
          cycle, before, host.gps->refs());
  }
  Check(host.sdk->refs() == 1, "the SDK object is back to 1 reference (%lu)", host.sdk->refs());
}

void Boundary(const Folder& folder) {
  Module module(folder.dll());
  {
    ComPtr<IClassFactory> factory = module.factory();
    Check(factory.get() != nullptr, "a class factory");
    if (!factory.get()) return;
    factory->LockServer(FALSE);  // never locked: ignored
    factory->LockServer(FALSE);
    factory->LockServer(TRUE);
  }
  Check(module.can_unload_now() == S_FALSE,
        "unlocks without locks are ignored: the one lock taken keeps the DLL");
  {
    ComPtr<IClassFactory> factory = module.factory();
    factory->LockServer(FALSE);
  }
  Check(module.can_unload_now() == S_OK, "its unlock frees it");

  ComPtr<IDispatch> object;
  Check(Create(module.factory().get(), &object) == S_OK, "an object");
  if (!object.get()) return;
  struct NoArgs {
    const char* name;
    DISPID id;
    UINT count;
  };
  for (const NoArgs& row : {NoArgs{"ReturnIndicator", kestavo::com::kDispReturnIndicator, 1},
                            NoArgs{"ReturnLabel", kestavo::com::kDispReturnLabel, 2},
                            NoArgs{"ProcessCommand", kestavo::com::kDispProcessCommand, 2}}) {
    DISPPARAMS params{nullptr, nullptr, row.count, 0};
    Variant result;
    const HRESULT hr = object->Invoke(row.id, IID_NULL, 0, DISPATCH_METHOD, &params,
                                      result.get(), nullptr, nullptr);
    Check(hr == E_INVALIDARG, "%s with cArgs %u and rgvarg NULL: E_INVALIDARG (0x%08lx)",
          row.name, row.count, static_cast<unsigned long>(hr));
  }

  struct NullRef {
    const char* name;
    VARTYPE type;
  };
  for (const NullRef& row : {NullRef{"VT_BYREF|VT_BSTR", VT_BYREF | VT_BSTR},
                             NullRef{"VT_BYREF|VT_VARIANT", VT_BYREF | VT_VARIANT},
                             NullRef{"VT_BYREF|VT_I4", VT_BYREF | VT_I4}}) {
    FakeDispatch* form = FakeDispatch::Make();
    const VARTYPE type = row.type;
    form->member(L"Tag", [type](WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*) {
      if (result) {
        V_VT(result) = type;
        V_BYREF(result) = nullptr;
      }
      return S_OK;
    });
    Bstr cmd(SysAllocString(L"ge_settilt;30"));
    EXCEPINFO info{};
    const HRESULT hr = Command(object.get(), form, &cmd, &info);
    Bstr description(info.bstrDescription);
    Bstr source(info.bstrSource);
    Check(hr == DISP_E_EXCEPTION && info.scode == static_cast<HRESULT>(0x800A000D),
          "a Tag of %s NULL: type mismatch (0x%08lx, scode 0x%08lx)", row.name,
          static_cast<unsigned long>(hr), static_cast<unsigned long>(info.scode));
    Check(std::wstring(cmd.get()) == L"ge_settilt;30" && Label(object.get(), L"ge_tilt") == L"45",
          "a Tag of %s NULL: CMD as it was and the command not run", row.name);
    Check(form->refs() == 1, "a Tag of %s NULL: the form is not kept (%lu references)", row.name,
          form->refs());
    form->Release();
  }
  ReleaseLast(object, "boundary");
  FreeAndPump(module, folder.dll(), "boundary");
}

DWORD WINAPI RunBody(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return 0;
}

// Runs `body` on a thread of its own (no apartment unless `body` makes one) and waits
// for its end, handling this thread's messages meanwhile when `pump` says so (calls
// into the host's objects, which live in this thread's apartment, need them);
// whether it ended in 30 s.
bool OnAnotherThread(const std::function<void()>& body, bool pump, DWORD* thread_id = nullptr) {
  HANDLE thread =
      CreateThread(nullptr, 0, &RunBody, const_cast<std::function<void()>*>(&body), 0, nullptr);
  if (!thread) return false;
  if (thread_id) *thread_id = GetThreadId(thread);
  if (pump) Pump(30000, thread);
  const bool ended = WaitForSingleObject(thread, pump ? 0 : 30000) == WAIT_OBJECT_0;
  CloseHandle(thread);
  return ended;
}

// Drops the last reference of `object` on a worker thread, the main thread handling
// no message meanwhile; checks that the release returned at once.
void ReleaseOnAnotherThread(ComPtr<IDispatch>& object, DWORD* worker = nullptr) {
  IDispatch* released = object.release();
  DWORD took = 0;
  const bool ended = OnAnotherThread(
      [&] {
        const DWORD start = GetTickCount();
        released->Release();
        took = GetTickCount() - start;
      },
      false, worker);
  Check(ended && took < 1000, "the worker's last release returns at once (%lu ms)", took);
}

void WrongThreadRelease(const Folder& folder) {
  Module module(folder.dll());
  ComPtr<IDispatch> object;
  Check(Create(module.factory().get(), &object) == S_OK, "the main thread's object");
  if (!object.get()) return;
  Pump(300);
  const size_t log_size = LogText().size();
  DWORD worker = 0;
  ReleaseOnAnotherThread(object, &worker);
  // Nothing of it is freed before its own thread has shut it down.
  Check(module.can_unload_now() == S_FALSE,
        "until the main thread handles its messages, the object is counted: DllCanUnloadNow "
        "S_FALSE");
  const std::string handed = "last release on thread " + std::to_string(worker) +
                             ": the shutdown runs on thread " +
                             std::to_string(GetCurrentThreadId()) + ", the timer form's";
  Check(LogText().find(handed, log_size) != std::string::npos, "the log says: %s",
        handed.c_str());
  const DWORD start = GetTickCount();
  while (TimerWindowsOfThisProcess() != 0 && GetTickCount() - start < 7000) Pump(50);
  Check(TimerWindowsOfThisProcess() == 0,
        "the main thread's messages ran the shutdown: no timer window left (%lu ms)",
        GetTickCount() - start);
  Check(module.can_unload_now() == S_OK, "then DllCanUnloadNow S_OK");

  // The next object, made where it should be, ticks.
  ComPtr<IDispatch> next;
  Check(Create(module.factory().get(), &next) == S_OK, "the next object on the main thread");
  if (!next.get()) return;
  Check(Label(next.get(), L"ge_tilt") == L"45", "the next object answers ge_tilt 45");
  Pump(1000);
  Progress("a second of the next object's ticks");

  // Released on a worker too, with an object made at once, before the main thread
  // handles any message: the handed shutdown runs first and leaves the new object
  // its form.
  ReleaseOnAnotherThread(next);
  ComPtr<IDispatch> third;
  Check(Create(module.factory().get(), &third) == S_OK, "an object made at once");
  if (!third.get()) return;
  Pump(1000);
  Check(TimerWindowsOfThisProcess() == 1, "a second later it still has its timer form (%d)",
        TimerWindowsOfThisProcess());
  Check(Label(third.get(), L"ge_tilt") == L"45", "it answers ge_tilt 45");
  ReleaseLast(third, "wrong-thread-release");
  FreeAndPump(module, folder.dll(), "wrong-thread-release");
}

void OwnerThreadExits(const Folder& folder) {
  for (const bool uninitialize : {false, true}) {
    const char* who = uninitialize ? "with CoUninitialize" : "without CoUninitialize";
    Module module(folder.dll());
    ComPtr<IClassFactory> factory = module.factory();
    ComPtr<IDispatch> object;
    HRESULT made = E_FAIL;
    const bool ended = OnAnotherThread([&] {
      CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      made = Create(factory.get(), &object);
      Pump(300);
      if (uninitialize) CoUninitialize();
    }, true);
    factory = ComPtr<IClassFactory>();
    Check(ended && made == S_OK, "%s: the worker's object, and the worker's end (0x%08lx)", who,
          static_cast<unsigned long>(made));
    if (!object.get()) continue;
    Check(Label(object.get(), L"ge_tilt") == L"45", "%s: it answers from the main thread", who);
    // A normal release takes about 100 ms; with the form gone, nothing needs waiting for.
    ReleaseLast(object, who, 1000);
    FreeAndPump(module, folder.dll(), who);
  }
}

std::string FileText(const std::wstring& path) {
  std::ifstream file(path.c_str(), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Waits up to `ms`, handling messages, for `line` in the journal at `path`.
bool JournalHas(const std::wstring& path, const std::string& line, DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (("\n" + FileText(path)).find("\n" + line + "\n") != std::string::npos) return true;
    if (GetTickCount() - start >= ms) return false;
    Pump(50);
  }
}

// "CLSID\{clsid}\LocalServer32" with `command` while it lives.
class LocalServerKey {
 public:
  LocalServerKey(const CLSID& clsid, const std::wstring& command) {
    wchar_t text[64];
    StringFromGUID2(clsid, text, 64);
    clsid_key_ = std::wstring(L"CLSID\\") + text;
    HKEY key = nullptr;
    bool set = RegCreateKeyExW(HKEY_CLASSES_ROOT, (clsid_key_ + L"\\LocalServer32").c_str(), 0,
                               nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS;
    if (set) {
      set = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                           static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) ==
            ERROR_SUCCESS;
      RegCloseKey(key);
    }
    Check(set, "LocalServer32 registered: %ls", command.c_str());
  }
  ~LocalServerKey() { RegDeleteTreeW(HKEY_CLASSES_ROOT, clsid_key_.c_str()); }

 private:
  std::wstring clsid_key_;
};

void LocalServer(const Folder& folder, const std::string& server) {
  const std::wstring journal = folder.path() + L"\\gps-server.txt";
  LocalServerKey server_key(kestavo::com::testing::kClsidLocalGps,
                            L"\"" + WindowsPath(server) + L"\" \"" + journal + L"\"");
  ProgIdKey gps_key(L"Drivolan.GPS", kestavo::com::testing::kClsidLocalGps);
  Module module(folder.dll());
  ComPtr<IDispatch> object;
  Check(Create(module.factory().get(), &object) == S_OK, "an object");
  if (!object.get()) return;
  Check(JournalHas(journal, "created", 10000),
        "its start-up created Drivolan.GPS in the server's process");

  FakeDispatch* form = FakeDispatch::Make();
  form->text_property(L"Tag", L"");
  Bstr cmd(SysAllocString(L"ge_start"));
  EXCEPINFO info{};
  const HRESULT hr = Command(object.get(), form, &cmd, &info);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrSource);
  Check(hr == S_OK, "ge_start (0x%08lx)", static_cast<unsigned long>(hr));
  const std::string gps_kml = FileText(folder.path() + L"\\GPS.kml");
  char lat[32];
  std::snprintf(lat, sizeof lat, "%.4f", kestavo::com::testing::kLocalGpsLat);
  Check(gps_kml.find(lat) != std::string::npos && JournalHas(journal, "get Lat", 0),
        "GPS.kml holds the fix read through the server (latitude %s)", lat);
  Pump(300);
  ReleaseLast(object, "local-server");
  form->Release();
  Check(JournalHas(journal, "released", 10000) && JournalHas(journal, "exit", 10000),
        "the release let go of the server's object, and the server ended");
  Progress("the server's journal:\n%s", FileText(journal).c_str());
  FreeAndPump(module, folder.dll(), "local-server");
}

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* e) {
  std::printf("FAIL crashed: exception 0x%08lx at %p\n",
              static_cast<unsigned long>(e->ExceptionRecord->ExceptionCode),
              e->ExceptionRecord->ExceptionAddress);
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && !(argc == 5 && std::string(argv[1]) == "local-server")) {
    std::fprintf(stderr, "usage: kestavo-lifetime-client <factory-held|two-apartments|"
                         "gps-cycles|boundary|wrong-thread-release|owner-thread-exits> "
                         "<Kestavo.dll> <data folder>\n"
                         "       kestavo-lifetime-client local-server <Kestavo.dll> <data folder> "
                         "<kestavo-local-gps-server.exe>\n");
    return 2;
  }
  const std::string test_case = argv[1];
  const std::vector<std::pair<std::string, std::function<void(const Folder&, Host&)>>> cases = {
      {"factory-held", [](const Folder& f, Host&) { FactoryHeld(f); }},
      {"two-apartments", [](const Folder& f, Host&) { TwoApartments(f); }},
      {"gps-cycles", [](const Folder& f, Host& h) { GpsCycles(f, h); }},
      {"boundary", [](const Folder& f, Host&) { Boundary(f); }},
      {"wrong-thread-release", [](const Folder& f, Host&) { WrongThreadRelease(f); }},
      {"owner-thread-exits", [](const Folder& f, Host&) { OwnerThreadExits(f); }},
      {"local-server", [&](const Folder& f, Host&) { LocalServer(f, argc == 5 ? argv[4] : ""); }},
  };
  const std::function<void(const Folder&, Host&)>* run = nullptr;
  for (const auto& [name, body] : cases) {
    if (name == test_case) run = &body;
  }
  if (!run) {
    std::fprintf(stderr, "kestavo-lifetime-client: unknown case %s\n", argv[1]);
    return 2;
  }
  // A crash is a failure of the case, reported at once (no debugger, no dialog).
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(&ReportCrash);
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  {
    Folder folder(test_case, argv[2], argv[3]);
    Host host;
    (*run)(folder, host);
  }
  CoUninitialize();
  std::printf("%s: %d failed\n", test_case.c_str(), failures);
  return failures == 0 ? 0 : 1;
}
