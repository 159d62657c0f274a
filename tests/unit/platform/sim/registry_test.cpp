/*
 * Checks a simulated registry that answers in the manner of the Win32 Reg calls, with status codes
 * instead of exceptions. Tests plant values by root and path, then read them back through a
 * handle: open_key yields it, query_value uses it and close_key gives it up. The fixture's read
 * makes that round trip in one call, while handles that a test keeps open show up in open_keys.
 * Log and faults are shared with the registry, so a test can inspect the calls or make one fail.
 */
#include "platform/sim/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/expect_lines.h"

namespace kestavo::sim {
namespace {

constexpr char kCommandKey[] = "Google Earth.kmlfile\\shell\\open\\command";
constexpr char kSettingsKey[] = "Software\\Google\\GECommonSettings";

class RegistryTest : public ::testing::Test {
 protected:
  // Opens, queries into a buffer of `size` bytes (filled with blanks) and closes.
  struct Read {
    // The result of the query alone; the open and the close are checked inside read, so callers
    // can expect a failing query without losing those checks.
    std::int32_t code;
    std::uint32_t type;
    // Goes in as the size of the buffer and comes back as the size of the value, terminator
    // included.
    std::uint32_t length;
    std::string buffer;
  };
  Read read(std::uint32_t root, const std::string& path, const std::string& name,
            std::uint32_t size = 255) {
    RegKey key = 0;
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and so do not
    // compile in a function that returns a Read.
    EXPECT_EQ(registry.open_key(root, path, 0, kKeyRead, key), kErrorSuccess) << path;
    // Blanks make an untouched buffer recognizable afterwards, which zeros would not do next to
    // string terminators.
    Read r{0, 0, size, std::string(size, ' ')};
    r.code = registry.query_value(key, name, r.type,
                                  reinterpret_cast<std::uint8_t*>(r.buffer.data()), r.length);
    EXPECT_EQ(registry.close_key(key), kErrorSuccess);
    return r;
  }

  CallLog log;
  Faults faults;
  // Declared after log and faults because it is built from them, and members are initialized in
  // declaration order.
  SimRegistry registry{log, faults};
};

TEST_F(RegistryTest, TypedValuesComeBackAsWindowsStoresThem) {
  registry.set_string(kHkeyCurrentUser, kSettingsKey, "KMLPath", "abc");
  registry.set_string(kHkeyCurrentUser, kSettingsKey, "Empty", "");
  registry.set_expand_string(kHkeyCurrentUser, kSettingsKey, "Expand", "%TEMP%\\x");
  registry.set_dword(kHkeyCurrentUser, kSettingsKey, "Answer", 42);
  registry.set_dword(kHkeyCurrentUser, kSettingsKey, "AllOnes", 0xffffffffu);
  registry.set_qword(kHkeyCurrentUser, kSettingsKey, "Big", 0x0102030405060708ull);
  registry.set_multi_string(kHkeyCurrentUser, kSettingsKey, "Multi", {"a", "bc"});
  // The length is given explicitly, since a leading zero byte would otherwise end the string at
  // once.
  registry.set_binary(kHkeyCurrentUser, kSettingsKey, "Blob", std::string("\x00\xff", 2));
  registry.set_string(kHkeyClassesRoot, kCommandKey, "", "\"C:\\GE\\googleearth.exe\" \"%1\"");
  struct Row {
    std::uint32_t root;
    const char* path;
    const char* name;
    std::uint32_t type;
    std::string bytes;
  };
  // Strings count their terminator, so "abc" takes 4 bytes and an empty string 1. Integers are
  // stored low byte first: 42 becomes 2a 00 00 00. A multi-string ends each entry with a zero and
  // the list with one more, so {"a", "bc"} takes 2 + 3 + 1 = 6 bytes. Value names ignore case, an
  // expandable string comes back unexpanded, and the empty name addresses the default value of the
  // key.
  const Row rows[] = {
      {kHkeyCurrentUser, kSettingsKey, "KMLPath", kRegSz, std::string("abc\0", 4)},
      {kHkeyCurrentUser, kSettingsKey, "kmlpath", kRegSz, std::string("abc\0", 4)},
      {kHkeyCurrentUser, kSettingsKey, "Empty", kRegSz, std::string("\0", 1)},
      {kHkeyCurrentUser, kSettingsKey, "Expand", kRegExpandSz, std::string("%TEMP%\\x\0", 9)},
      {kHkeyCurrentUser, kSettingsKey, "Answer", kRegDword, std::string("\x2a\0\0\0", 4)},
      {kHkeyCurrentUser, kSettingsKey, "AllOnes", kRegDword, "\xff\xff\xff\xff"},
      {kHkeyCurrentUser, kSettingsKey, "Big", kRegQword, "\x08\x07\x06\x05\x04\x03\x02\x01"},
      {kHkeyCurrentUser, kSettingsKey, "Multi", kRegMultiSz, std::string("a\0bc\0\0", 6)},
      {kHkeyCurrentUser, kSettingsKey, "Blob", kRegBinary, std::string("\x00\xff", 2)},
      {kHkeyClassesRoot, kCommandKey, "", kRegSz,
       std::string("\"C:\\GE\\googleearth.exe\" \"%1\"\0", 29)},
  };
  for (const Row& row : rows) {
    const Read r = read(row.root, row.path, row.name);
    EXPECT_EQ(r.code, kErrorSuccess) << row.name;
    EXPECT_EQ(r.type, row.type) << row.name;
    EXPECT_EQ(r.length, row.bytes.size()) << row.name;
    // Only the first r.length bytes belong to the value; the rest of the 255 is still blank
    // filling.
    EXPECT_EQ(r.buffer.substr(0, r.length), row.bytes) << row.name;
  }
  EXPECT_TRUE(registry.open_keys().empty());
}

TEST_F(RegistryTest, SmallBuffersGiveMoreDataAndNullDataGivesTheSize) {
  // With its terminator this is 255 bytes, exactly the default buffer of read; the next value
  // needs 256 and misses by one.
  registry.set_string(kHkeyCurrentUser, kSettingsKey, "Fits", std::string(254, 'x'));
  registry.set_string(kHkeyCurrentUser, kSettingsKey, "TooLong", std::string(255, 'y'));
  Read fits = read(kHkeyCurrentUser, kSettingsKey, "Fits");
  EXPECT_EQ(fits.code, kErrorSuccess);
  EXPECT_EQ(fits.length, 255u);
  Read too_long = read(kHkeyCurrentUser, kSettingsKey, "TooLong");
  EXPECT_EQ(too_long.code, kErrorMoreData);
  EXPECT_EQ(too_long.length, 256u) << "the size needed";
  EXPECT_EQ(too_long.type, kRegSz);
  EXPECT_EQ(too_long.buffer, std::string(255, ' ')) << "buffer untouched";

  RegKey key = 0;
  ASSERT_EQ(registry.open_key(kHkeyCurrentUser, kSettingsKey, 0, kKeyRead, key), kErrorSuccess);
  std::uint32_t type = 0;
  std::uint32_t length = 0;
  // A null buffer asks for the size only, so the incoming length of 0 is no obstacle and the call
  // succeeds.
  EXPECT_EQ(registry.query_value(key, "TooLong", type, nullptr, length), kErrorSuccess);
  EXPECT_EQ(length, 256u);
  EXPECT_EQ(registry.query_value(key, "Missing", type, nullptr, length), kErrorFileNotFound);
  EXPECT_EQ(registry.query_value(key, "", type, nullptr, length), kErrorFileNotFound)
      << "no default value set";
  EXPECT_EQ(registry.close_key(key), kErrorSuccess);
  EXPECT_EQ(registry.close_key(key), kErrorInvalidHandle) << "closed twice";
  EXPECT_EQ(registry.query_value(key, "Fits", type, nullptr, length), kErrorInvalidHandle);
}

TEST_F(RegistryTest, OpeningKeys) {
  registry.create_key(kHkeyLocalMachine, "Software\\Kestavo\\Inner");
  // The denial covers this key alone: the key created below it still opens, as a row of the table
  // shows.
  registry.deny_access(kHkeyLocalMachine, "Software\\Secret");
  registry.create_key(kHkeyLocalMachine, "Software\\Secret\\Below");
  struct Row {
    const char* name;
    std::uint32_t root;
    const char* path;
    std::int32_t expected;
  };
  // Paths ignore case and may end in one backslash, but an empty name between two backslashes
  // finds nothing. An empty path opens the root itself.
  const Row rows[] = {
      {"exact", kHkeyLocalMachine, "Software\\Kestavo", kErrorSuccess},
      {"case", kHkeyLocalMachine, "SOFTWARE\\kestavo\\INNER", kErrorSuccess},
      {"the root itself", kHkeyLocalMachine, "", kErrorSuccess},
      {"trailing backslash", kHkeyLocalMachine, "Software\\Kestavo\\", kErrorSuccess},
      {"empty name inside", kHkeyLocalMachine, "Software\\\\Kestavo", kErrorFileNotFound},
      {"missing", kHkeyLocalMachine, "Software\\Nothing", kErrorFileNotFound},
      {"other root", kHkeyCurrentUser, "Software\\Kestavo", kErrorFileNotFound},
      {"denied", kHkeyLocalMachine, "Software\\Secret", kErrorAccessDenied},
      {"below a denied key", kHkeyLocalMachine, "Software\\Secret\\Below", kErrorSuccess},
      {"not a root", 0x80000007u, "Software", kErrorInvalidHandle},
      {"dyn data root", kHkeyDynData, "", kErrorSuccess},
  };
  for (const Row& row : rows) {
    // Starts at 0 in each round, so a nonzero value proves that open_key has written a handle.
    RegKey key = 0;
    EXPECT_EQ(registry.open_key(row.root, row.path, 0, kKeyRead, key), row.expected) << row.name;
    if (row.expected == kErrorSuccess) {
      EXPECT_NE(key, 0u) << row.name;
      EXPECT_EQ(registry.close_key(key), kErrorSuccess) << row.name;
    }
  }
  RegKey software = 0;
  RegKey inner = 0;
  ASSERT_EQ(registry.open_key(kHkeyLocalMachine, "Software", 0, kKeyRead, software), 0);
  // The root parameter also takes an open key, and the path is then relative to it; the cast fits
  // the handle to that 32-bit parameter.
  ASSERT_EQ(registry.open_key(static_cast<std::uint32_t>(software), "Kestavo\\Inner", 0,
                              kKeyRead, inner),
            0)
      << "below an open key";
  // Keys are listed by full path, even one that was opened relative to another.
  EXPECT_EQ(registry.open_keys(),
            (std::vector<std::string>{"HKEY_LOCAL_MACHINE\\Software",
                                      "HKEY_LOCAL_MACHINE\\Software\\Kestavo\\Inner"}));
  // Takes the subtree along, so Inner is gone too, although its own path is not named here.
  registry.delete_key(kHkeyLocalMachine, "Software\\Kestavo");
  RegKey gone = 0;
  EXPECT_EQ(registry.open_key(kHkeyLocalMachine, "Software\\Kestavo\\Inner", 0, kKeyRead, gone),
            kErrorFileNotFound);
  std::uint32_t type = 0;
  std::uint32_t length = 0;
  EXPECT_EQ(registry.query_value(inner, "", type, nullptr, length), kErrorFileNotFound)
      << "an open handle of a deleted key finds nothing";
}

TEST_F(RegistryTest, CallsAreRecordedAndFaultsFailThemWithTheirCodes) {
  registry.set_string(kHkeyCurrentUser, kSettingsKey, "KMLPath", "abc");
  // Only the lines this leaves in the log matter here, so the result is dropped.
  read(kHkeyCurrentUser, kSettingsKey, "KMLPath");
  EXPECT_LINES(log.lines(Area::kRegistry),
               (std::vector<std::string>{
                   R"(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\Google\GECommonSettings", 0, 0x20019) = 0, key 0x100)",
                   R"(RegQueryValueExA(0x100, "KMLPath", 255) = 0, type 1, length 4)",
                   "RegCloseKey(0x100) = 0",
               }));
  // The count starts when the fault is armed: read has opened a key already, and still the next
  // open is the one that fails. Without a code of its own the fault answers access denied; the
  // line below chooses its code.
  faults.fail("RegOpenKeyExA", 1);
  faults.fail("RegQueryValueExA", 1, false, kErrorMoreData);
  RegKey key = 0;
  EXPECT_EQ(registry.open_key(kHkeyCurrentUser, kSettingsKey, 0, kKeyRead, key),
            kErrorAccessDenied);
  ASSERT_EQ(registry.open_key(kHkeyCurrentUser, kSettingsKey, 0, kKeyRead, key), 0);
  std::uint32_t type = 0;
  std::uint32_t length = 0;
  EXPECT_EQ(registry.query_value(key, "KMLPath", type, nullptr, length), kErrorMoreData);
  // The same call as before, now answered normally because the fault is used up.
  EXPECT_EQ(registry.query_value(key, "KMLPath", type, nullptr, length), kErrorSuccess);
  EXPECT_EQ(registry.open_keys().size(), 1u) << "the test forgot to close: visible here";
}

}  // namespace
}  // namespace kestavo::sim
