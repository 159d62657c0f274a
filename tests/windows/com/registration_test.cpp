// Registration of the class and its type library, with this test program standing
// in for the module (it carries the same type library as resource 1).
#include "com/registration.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "com/guids.h"
#include "com_test_support.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/win32_util.h"
#include "registry_probe.h"

namespace kestavo::com {
namespace {

using win32::Bstr;
using win32::ComPtr;

using testing::ApartmentTest;
using testing::ReadString;

// Runs Register and Unregister against the real registry and reads the outcome back in two ways:
// as raw strings through ReadString, and through the COM lookups that a client would use. The
// fixture tests share the machine's registry, so each removes what it registered and the tear-down
// repeats that. Those that register for the machine need the right to write under
// HKEY_LOCAL_MACHINE. The command line test at the end is a plain TEST without the fixture.
const std::wstring kClsidKey = std::wstring(L"Software\\Classes\\CLSID\\") + kClsidText;
const std::wstring kProgIdKey = std::wstring(L"Software\\Classes\\") + kProgId;

class RegistrationTest : public ApartmentTest {
 protected:
  // Runs after a failed ASSERT too, so a test that stops halfway leaves no keys for the next one.
  // The results are ignored: removing what is not there counts as success.
  void TearDown() override {
    Unregister(Scope::kMachine);
    Unregister(Scope::kUser);
    ApartmentTest::TearDown();
  }
};

TEST_F(RegistrationTest, WritesTheClassKeysAndTheTypeLibraryAndRemovesThem) {
  const std::wstring module = win32::ModulePath(win32::ThisModule());
  ASSERT_EQ(Register(Scope::kMachine, module), S_OK);
  // Twice: the second overwrites.
  ASSERT_EQ(Register(Scope::kMachine, module), S_OK);

  const HKEY root = HKEY_LOCAL_MACHINE;
  EXPECT_EQ(ReadString(root, kClsidKey, L""), L"Kestavo extension object");
  EXPECT_EQ(ReadString(root, kClsidKey + L"\\InprocServer32", L""), module);
  EXPECT_EQ(ReadString(root, kClsidKey + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  EXPECT_EQ(ReadString(root, kClsidKey + L"\\ProgID", L""), L"Kestavo.DVExtension");
  EXPECT_EQ(ReadString(root, kClsidKey + L"\\Version", L""), L"1.0");
  // The registry texts, which the build reads from the IDL, name the GUIDs that the
  // IDL compiler made of it.
  const std::optional<std::wstring> libid = ReadString(root, kClsidKey + L"\\TypeLib", L"");
  // Must stop the test here, because the next step dereferences the optional.
  ASSERT_TRUE(libid);
  GUID read{};
  // Parsed and compared as a GUID rather than as text, so the case of the hex digits does not
  // matter.
  ASSERT_EQ(IIDFromString(libid->c_str(), &read), S_OK);
  EXPECT_TRUE(IsEqualGUID(read, LIBID_Kestavo));
  EXPECT_EQ(ReadString(root, kProgIdKey + L"\\CLSID", L""), kClsidText);

  CLSID clsid{};
  // COM looks the ProgID up in the merged view of machine and user classes, so this shows that the
  // keys stand where clients search.
  ASSERT_EQ(CLSIDFromProgID(kProgId, &clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_DVExtension));
  Bstr path;
  ASSERT_EQ(QueryPathOfRegTypeLib(LIBID_Kestavo, kLibMajor, kLibMinor, LOCALE_NEUTRAL, path.put()), S_OK);
  // Ordinal and ignoring case, since Windows may spell the same path differently; -1 means that
  // the string ends at its null.
  EXPECT_EQ(CompareStringOrdinal(path.get(), -1, module.c_str(), -1, TRUE), CSTR_EQUAL);
  ComPtr<ITypeLib> library;
  EXPECT_EQ(LoadRegTypeLib(LIBID_Kestavo, kLibMajor, kLibMinor, LOCALE_NEUTRAL, library.put()), S_OK);

  ASSERT_EQ(Unregister(Scope::kMachine), S_OK);
  EXPECT_EQ(ReadString(root, kClsidKey, L""), std::nullopt);
  EXPECT_EQ(ReadString(root, kProgIdKey + L"\\CLSID", L""), std::nullopt);
  // The merged view would also find a per-user entry, so this relies on none being registered.
  EXPECT_NE(CLSIDFromProgID(kProgId, &clsid), S_OK);
  EXPECT_NE(LoadRegTypeLib(LIBID_Kestavo, kLibMajor, kLibMinor, LOCALE_NEUTRAL, library.put()), S_OK);
}

TEST_F(RegistrationTest, UnregisteringWhatIsNotRegisteredSucceeds) {
  // Clears whatever was there, so that the next call surely finds nothing to remove.
  ASSERT_EQ(Unregister(Scope::kMachine), S_OK);
  EXPECT_EQ(Unregister(Scope::kMachine), S_OK);
  EXPECT_EQ(Unregister(Scope::kUser), S_OK);
}

TEST_F(RegistrationTest, PerUserRegistrationWritesUnderTheCurrentUser) {
  ASSERT_EQ(Register(Scope::kUser, win32::ModulePath(win32::ThisModule())), S_OK);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kClsidKey + L"\\InprocServer32", L"ThreadingModel"),
            L"Apartment");
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kProgIdKey + L"\\CLSID", L""), kClsidText);
  // The per-user registration must not spill into the machine's keys.
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kClsidKey, L""), std::nullopt);
  ASSERT_EQ(Unregister(Scope::kUser), S_OK);
  EXPECT_EQ(ReadString(HKEY_CURRENT_USER, kClsidKey, L""), std::nullopt);
}

TEST_F(RegistrationTest, AModuleWithoutTheTypeLibraryIsNotRegistered) {
  EXPECT_TRUE(FAILED(Register(Scope::kMachine, L"C:\\nowhere\\Kestavo.dll")));
  // The failure must leave no class key behind, not even a partial registration.
  EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, kClsidKey, L""), std::nullopt);
}

TEST(ScopeFromCommandLineTest, NamesTheScope) {
  struct Row {
    const wchar_t* line;
    bool valid;
    Scope scope;
  };
  const Row rows[] = {{nullptr, true, Scope::kMachine}, {L"", true, Scope::kMachine},
                      {L"machine", true, Scope::kMachine}, {L"USER", true, Scope::kUser},
                      {L"user", true, Scope::kUser}, {L"users", false, Scope::kMachine}};
  for (const Row& row : rows) {
    // Starts as kMachine, so the two user rows pass only if the function writes its result.
    Scope scope = Scope::kMachine;
    const std::wstring shown = row.line ? row.line : L"(null)";
    EXPECT_EQ(ScopeFromCommandLine(row.line, &scope), row.valid)
        << std::string(shown.begin(), shown.end());
    // In an invalid row, such as "users", the scope is only a filler and is not compared.
    if (row.valid) {
      EXPECT_EQ(scope, row.scope);
    }
  }
}

}  // namespace
}  // namespace kestavo::com
