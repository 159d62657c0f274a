// Kestavo.dll itself: registered and unregistered by regsvr32, created through COM
// by its programmatic identifier, from an extension folder of the test's own.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "com/guids.h"
#include "com_test_support.h"
#include "platform/win32/com_ptr.h"
#include "registry_probe.h"
#include "scratch_folder.h"

namespace kestavo::com {
namespace {

using win32::Bstr;
using win32::ComPtr;
using win32::Variant;

using testing::ApartmentTest;
using testing::ReadString;

// Relative to a registry root: the tests look for it under HKEY_LOCAL_MACHINE after an ordinary
// registration and under HKEY_CURRENT_USER after a per-user one.
const std::wstring kClsidKey = std::wstring(L"Software\\Classes\\CLSID\\") + kClsidText;

// The build's paths are ASCII.
std::wstring Wide(const char* s) {
  std::wstring w;
  // The cast to unsigned char keeps a byte above 0x7F from being sign-extended into a wrong wide
  // character.
  for (; *s; ++s) w.push_back(static_cast<unsigned char>(*s));
  return w;
}

// Runs regsvr32 silently with `args` and gives its exit code.
DWORD Regsvr32(const std::wstring& args) {
  // CreateProcessW may write into its command line, so this has to be a modifiable string and not
  // a literal.
  std::wstring line = L"regsvr32.exe /s " + args;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    // The added bit keeps a failed launch apart from regsvr32's own exit codes and makes sure it
    // is never 0: error 2 comes back as 0x10000002.
    return GetLastError() | 0x10000000u;
  }
  // After 60 seconds without an end the exit code reads as STILL_ACTIVE, 259. That is not zero
  // either, so a caller that expects success sees a failure.
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 0xFFFFFFFFu;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// The temporary folder's path may contain spaces, which would otherwise split it into several
// arguments.
std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// An extension folder of this test: the DLL and the data files.
class DllTest : public ApartmentTest {
 protected:
  void SetUp() override {
    ApartmentTest::SetUp();
    wchar_t temp[MAX_PATH];
    // The path comes back with a trailing backslash, so the folder name is appended directly.
    GetTempPathW(MAX_PATH, temp);
    // A folder per test: a DLL that COM still holds loaded cannot be replaced.
    folder_ = std::wstring(temp) + L"kestavo-dll-test-" + std::to_wstring(GetCurrentProcessId()) +
              L"-" + Wide(::testing::UnitTest::GetInstance()->current_test_info()->name());
    CreateDirectoryW(folder_.c_str(), nullptr);
    dll_ = folder_ + L"\\Kestavo.dll";
    // The final FALSE allows the copy to replace a file of the same name left in the folder.
    ASSERT_TRUE(CopyFileW(Wide(KESTAVO_DLL).c_str(), dll_.c_str(), FALSE)) << GetLastError();
    const std::wstring data = Wide(KESTAVO_SOURCE_DIR) + L"\\data\\";
    for (const wchar_t* name :
         {L"Net.kml.ini", L"GPS.kml.ini", L"Mode.kml.ini", L"Zooms.ini", L"RoadZooms.ini"}) {
      ASSERT_TRUE(CopyFileW((data + name).c_str(), (folder_ + L"\\" + name).c_str(), FALSE))
          << GetLastError();
    }
  }
  void TearDown() override {
    // The order matters. regsvr32 has to load the DLL to unregister it, so the file must still be
    // there. COM is then asked to unload the DLL from this process, because a loaded file cannot
    // be deleted, and only after that does the folder go. The apartment closes last, since
    // CoFreeUnusedLibraries needs it. A test that has already unregistered the class loses
    // nothing, as a second removal succeeds.
    Regsvr32(L"/u " + Quoted(dll_));
    CoFreeUnusedLibraries();
    RemoveScratchFolder(folder_);
    ApartmentTest::TearDown();
  }

  std::wstring folder_;
  std::wstring dll_;
};

TEST_F(DllTest, Regsvr32RegistersAndUnregistersTheClass) {
  ASSERT_EQ(Regsvr32(Quoted(dll_)), 0u);
  ASSERT_EQ(Regsvr32(Quoted(dll_)), 0u);  // twice: same result
  // COM loads the server from this path, so it must name the copy in the test's folder and not the
  // DLL of the build.
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kClsidKey + L"\\InprocServer32", L""), dll_);
  // With this model COM creates the object directly in the single-threaded apartment of the test,
  // without a proxy in between.
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kClsidKey + L"\\InprocServer32", L"ThreadingModel"),
            L"Apartment");
  ComPtr<ITypeLib> library;
  // The type library is registered along with the class and must disappear with it, as the check
  // after /u shows.
  EXPECT_EQ(LoadRegTypeLib(LIBID_Kestavo, kLibMajor, kLibMinor, LOCALE_NEUTRAL, library.put()), S_OK);

  ASSERT_EQ(Regsvr32(L"/u " + Quoted(dll_)), 0u);
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kClsidKey, L""), std::nullopt);
  EXPECT_NE(LoadRegTypeLib(LIBID_Kestavo, kLibMajor, kLibMinor, LOCALE_NEUTRAL, library.put()), S_OK);
  // Without registration: nothing to remove, and that is success.
  EXPECT_EQ(Regsvr32(L"/u " + Quoted(dll_)), 0u);
}

TEST_F(DllTest, PerUserRegistrationGoesUnderTheCurrentUser) {
  // /n skips DllRegisterServer and /i:user calls DllInstall with the text "user", so this takes a
  // different way into the DLL than the plain registration does.
  ASSERT_EQ(Regsvr32(L"/n /i:user " + Quoted(dll_)), 0u);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kClsidKey + L"\\InprocServer32", L""), dll_);
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kClsidKey, L""), std::nullopt);
  ASSERT_EQ(Regsvr32(L"/u /n /i:user " + Quoted(dll_)), 0u);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kClsidKey, L""), std::nullopt);
  // An unknown scope is refused.
  EXPECT_NE(Regsvr32(L"/n /i:everyone " + Quoted(dll_)), 0u);
}

TEST_F(DllTest, TheRegisteredClassStartsUpAnswersAndShutsDown) {
  ASSERT_EQ(Regsvr32(Quoted(dll_)), 0u);
  CLSID clsid{};
  // Finds the class by its programmatic identifier, which proves that registration wrote that
  // entry as well as the CLSID key.
  ASSERT_EQ(CLSIDFromProgID(kProgId, &clsid), S_OK);
  ComPtr<IDispatch> extension;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(extension.put())),
            S_OK);

  // Looks up the member's id and invokes it with text arguments given left to right. The caller
  // owns the result and whatever lands in info.
  auto call = [&](const wchar_t* member, std::vector<std::wstring> args, VARIANT* result,
                  EXCEPINFO* info) {
    LPOLESTR name = const_cast<LPOLESTR>(member);
    DISPID id = 0;
    EXPECT_EQ(extension->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    std::vector<Bstr> texts;
    std::vector<VARIANT> slots;
    // Every string is created before the first slot is built. A slot keeps the address of a BSTR
    // inside texts, and growing the vector afterwards would move it.
    for (const auto& a : args) texts.emplace_back(SysAllocString(a.c_str()));
    // Invoke expects the last argument first. For ReturnLabel, slots[0] holds the format and
    // slots[1] the label name.
    for (size_t i = texts.size(); i-- > 0;) {
      VARIANT v;
      V_VT(&v) = VT_BSTR | VT_BYREF;
      V_BSTRREF(&v) = texts[i].ref();
      slots.push_back(v);
    }
    DISPPARAMS params{slots.data(), nullptr, static_cast<UINT>(slots.size()), 0};
    return extension->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, info, nullptr);
  };
  Variant label;
  ASSERT_EQ(call(L"ReturnLabel", {L"ge_tilt", L""}, label.get(), nullptr), S_OK);
  EXPECT_EQ(std::wstring(V_BSTR(label.get())), L"45");  // start-up's default tilt
  Variant running;
  ASSERT_EQ(call(L"ReturnIndicator", {L"ge_running"}, running.get(), nullptr), S_OK);
  EXPECT_EQ(std::wstring(V_BSTR(running.get())), L"False");

  // ProcessCommand with Nothing for the form.
  Bstr cmd(SysAllocString(L"ge_settilt;30"));
  // Again in reverse: args[0] is the form and args[1] the command.
  VARIANT args[2];
  V_VT(&args[0]) = VT_DISPATCH;
  V_DISPATCH(&args[0]) = nullptr;
  V_VT(&args[1]) = VT_BSTR | VT_BYREF;
  V_BSTRREF(&args[1]) = cmd.ref();
  DISPPARAMS params{args, nullptr, 2, 0};
  Variant result;
  EXCEPINFO info{};
  EXPECT_EQ(extension->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, result.get(), &info,
                              nullptr),
            DISP_E_EXCEPTION);
  // The caller owns the strings in EXCEPINFO, so they are handed to Bstr objects.
  Bstr description(info.bstrDescription);
  Bstr source(info.bstrSource);
  // 0x5B in the low word is 91, the runtime's number for an object variable that is not set.
  EXPECT_EQ(info.scode, static_cast<HRESULT>(0x800A005B));
  EXPECT_EQ(std::wstring(description.get()), L"Object variable or With block variable not set");

  const DWORD start = GetTickCount();
  extension = ComPtr<IDispatch>();  // the last reference: shutdown runs here
  // Bounds the time the last Release may take. The unsigned subtraction stays right even when the
  // tick count wraps round to zero in between.
  EXPECT_LT(GetTickCount() - start, 7000u);
  CoFreeUnusedLibraries();
}

TEST_F(DllTest, CarriesProductNameAndVersion) {
  const DWORD size = GetFileVersionInfoSizeW(dll_.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(dll_.c_str(), 0, size, block.data()));
  auto text = [&](const wchar_t* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length)) return std::wstring();
    // value points into block, so the text is copied out. A name that is not in the resource gives
    // an empty string, which then fails the comparison.
    return std::wstring(static_cast<const wchar_t*>(value));
  };
  EXPECT_EQ(text(L"ProductName"), L"Kestavo");
  EXPECT_EQ(text(L"ProductVersion"), Wide(KESTAVO_VERSION));
  EXPECT_EQ(text(L"FileVersion"), Wide(KESTAVO_VERSION));
  EXPECT_EQ(text(L"OriginalFilename"), L"Kestavo.dll");
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // Each part of the version takes 16 bits: version 1.2.3 would be 0x00010002 here and 0x00030000
  // in the low half.
  EXPECT_EQ(fixed->dwFileVersionMS, (KESTAVO_VERSION_MAJOR << 16) | KESTAVO_VERSION_MINOR);
  EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(KESTAVO_VERSION_PATCH << 16));
}

TEST_F(DllTest, AMovedDllIsNotFoundUntilRegisteredAgain) {
  ASSERT_EQ(Regsvr32(Quoted(dll_)), 0u);
  const std::wstring moved = folder_ + L"\\Moved.dll";
  ASSERT_TRUE(MoveFileW(dll_.c_str(), moved.c_str()));
  ComPtr<IDispatch> extension;
  // The registry still names the old path, where there is no file any more, so creation has to
  // fail.
  const HRESULT hr = CoCreateInstance(CLSID_DVExtension, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IDispatch, reinterpret_cast<void**>(extension.put()));
  EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
  // Registering from the new place finds it again.
  ASSERT_EQ(Regsvr32(Quoted(moved)), 0u);
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kClsidKey + L"\\InprocServer32", L""), moved);
  EXPECT_EQ(CoCreateInstance(CLSID_DVExtension, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(extension.put())),
            S_OK);
  extension = ComPtr<IDispatch>();
  ASSERT_EQ(Regsvr32(L"/u " + Quoted(moved)), 0u);
  CoFreeUnusedLibraries();
  // Puts the DLL back under the name that TearDown passes to regsvr32.
  MoveFileW(moved.c_str(), dll_.c_str());
}

// Kestavo.ini beside the DLL, read at start through the real file calls.
TEST_F(DllTest, ReadsKestavoIniBesideTheDll) {
  const char ini[] = "[Camera]\r\nZoomHold=2.5\r\nHeadingHold=7\r\n";
  HANDLE file = CreateFileW((folder_ + L"\\Kestavo.ini").c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  // One byte less than the array, to leave the terminating null out of the file.
  ASSERT_TRUE(WriteFile(file, ini, sizeof ini - 1, &written, nullptr));
  // The file was opened without sharing, so the handle must be closed before the extension can
  // read it. The object is created only after this.
  CloseHandle(file);
  ASSERT_EQ(Regsvr32(Quoted(dll_)), 0u);
  ComPtr<IDispatch> extension;
  ASSERT_EQ(CoCreateInstance(CLSID_DVExtension, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(extension.put())),
            S_OK);
  auto ask = [&](const wchar_t* member, std::vector<const wchar_t*> args) {
    LPOLESTR name = const_cast<LPOLESTR>(member);
    DISPID id = 0;
    EXPECT_EQ(extension->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
    std::vector<Bstr> texts;
    std::vector<VARIANT> slots;
    // The reversal happens here, while the texts are made, so the slots below can follow in plain
    // order. As above, texts must stop growing before addresses into it are taken.
    for (auto a = args.rbegin(); a != args.rend(); ++a) texts.emplace_back(SysAllocString(*a));
    for (Bstr& text : texts) {
      VARIANT v;
      V_VT(&v) = VT_BSTR | VT_BYREF;
      V_BSTRREF(&v) = text.ref();
      slots.push_back(v);
    }
    DISPPARAMS params{slots.data(), nullptr, static_cast<UINT>(slots.size()), 0};
    Variant answer;
    EXPECT_EQ(extension->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, answer.get(), nullptr,
                                nullptr),
              S_OK);
    // The marker keeps an answer of another type from passing as text.
    return V_VT(answer.get()) == VT_BSTR ? std::wstring(V_BSTR(answer.get())) : L"(not text)";
  };
  EXPECT_EQ(ask(L"ReturnLabel", {L"ge_zoomhold", L""}), L"2.5");
  EXPECT_EQ(ask(L"ReturnLabel", {L"ge_headinghold", L""}), L"7");
  // No "Drivolan.GPS" here: no fix.
  EXPECT_EQ(ask(L"ReturnIndicator", {L"ge_gpsfix"}), L"False");
  // The object must go before CoFreeUnusedLibraries, as COM does not unload a DLL that still has
  // objects.
  extension = ComPtr<IDispatch>();
  CoFreeUnusedLibraries();
}

}  // namespace
}  // namespace kestavo::com
