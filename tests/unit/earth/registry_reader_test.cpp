/*
 * Checks ReadRegistryString against a simulated registry: the text it returns and the Win32 calls
 * it makes to get it. A test fills the registry, reads a value and compares the result, or the
 * call log kept by the simulated desktop, with what is expected. The two table tests build a new
 * desktop for each row, so no value, fault or logged call carries over to the next. A read that
 * cannot be done gives empty text, and a key that was opened has to be closed again.
 */
#include "earth/registry_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sim/desktop.h"
#include "support/expect_lines.h"

namespace kestavo::earth {
namespace {

constexpr char kKey[] = "Software\\Kestavo\\Test";

class RegistryReaderTest : public ::testing::Test {
 protected:
  std::string Read(std::uint32_t root, const std::string& sub_key, const std::string& name) {
    return ReadRegistryString(desktop.registry(), root, sub_key, name);
  }
  sim::Desktop desktop;
  // Bound to the desktop declared above it. Members are initialised in declaration order, so
  // swapping the two would bind this to an object that does not exist yet.
  sim::SimRegistry& registry = desktop.registry();
};

TEST_F(RegistryReaderTest, ReadsEachKindOfValueAsText) {
  struct Row {
    const char* name;
    std::function<void(sim::SimRegistry&)> set;
    // Kept apart from the key because an empty name is a case of its own: it reads the key's
    // default value.
    std::string value_name;
    std::string expected;
  };
  const std::string s254(254, 'x');
  // A stored string counts its NUL: 254 characters take 255 bytes and just fit the query buffer,
  // while 255 characters take 256 and give empty text. The last byte of data that is not a dword
  // is dropped as if it were that NUL, so three binary bytes give two and "abc" stored without a
  // NUL gives "ab". Dwords print as signed 32-bit numbers, so 0xFFFFFFFF reads "-1".
  const std::vector<Row> rows = {
      {"string", [](auto& r) { r.set_string(kHkeyCurrentUser, kKey, "v", "abc"); }, "v", "abc"},
      {"empty string", [](auto& r) { r.set_string(kHkeyCurrentUser, kKey, "v", ""); }, "v", ""},
      {"bytes above 127", [](auto& r) { r.set_string(kHkeyCurrentUser, kKey, "v", "C:\\D\xE9j\xE0"); },
       "v", "C:\\D\xE9j\xE0"},
      {"dword 42", [](auto& r) { r.set_dword(kHkeyCurrentUser, kKey, "v", 42); }, "v", "42"},
      {"dword all bits", [](auto& r) { r.set_dword(kHkeyCurrentUser, kKey, "v", 0xFFFFFFFFu); },
       "v", "-1"},
      {"dword high bit", [](auto& r) { r.set_dword(kHkeyCurrentUser, kKey, "v", 0x80000000u); },
       "v", "-2147483648"},
      {"254 characters", [&](auto& r) { r.set_string(kHkeyCurrentUser, kKey, "v", s254); }, "v",
       s254},
      {"255 characters", [](auto& r) { r.set_string(kHkeyCurrentUser, kKey, "v", std::string(255, 'x')); },
       "v", ""},
      {"300 characters", [](auto& r) { r.set_string(kHkeyCurrentUser, kKey, "v", std::string(300, 'x')); },
       "v", ""},
      {"expandable, unexpanded",
       [](auto& r) { r.set_expand_string(kHkeyCurrentUser, kKey, "v", "%USERPROFILE%\\Earth"); }, "v",
       "%USERPROFILE%\\Earth"},
      {"default value", [](auto& r) { r.set_string(kHkeyCurrentUser, kKey, "", "default"); }, "",
       "default"},
      {"binary less its last byte",
       [](auto& r) { r.set_binary(kHkeyCurrentUser, kKey, "v", std::string("\x01\x02\x03", 3)); }, "v",
       std::string("\x01\x02", 2)},
      {"string stored without its NUL",
       [](auto& r) { r.set_raw(kHkeyCurrentUser, kKey, "v", kRegSz, "abc"); }, "v", "ab"},
      {"zero-length data", [](auto& r) { r.set_raw(kHkeyCurrentUser, kKey, "v", kRegBinary, ""); },
       "v", ""},
      {"missing value", [](auto& r) { r.set_string(kHkeyCurrentUser, kKey, "other", "x"); }, "v",
       ""},
  };
  for (const Row& row : rows) {
    // A "v" left behind by an earlier row would break the "missing value" row, which expects
    // nothing under that name.
    sim::Desktop fresh;
    row.set(fresh.registry());
    EXPECT_EQ(ReadRegistryString(fresh.registry(), kHkeyCurrentUser, kKey, row.value_name),
              row.expected)
        << row.name;
    EXPECT_TRUE(fresh.registry().open_keys().empty()) << row.name << ": the key stays open";
  }
}

TEST_F(RegistryReaderTest, ReadsTheOpenCommandWithThreeCalls) {
  registry.set_string(kHkeyClassesRoot, "Google Earth.kmlfile\\shell\\open\\command", "",
                      "\"C:\\GE\\googleearth.exe\" \"%1\"");
  EXPECT_EQ(Read(kHkeyClassesRoot, "Google Earth.kmlfile\\shell\\open\\command", ""),
            "\"C:\\GE\\googleearth.exe\" \"%1\"");
  // The length 29 is the 28 characters of the command plus its NUL. Filling the registry through
  // set_string is not logged, so the list holds the reader's calls alone.
  EXPECT_LINES(desktop.log().lines(sim::Area::kRegistry),
               (std::vector<std::string>{
                   R"(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Google Earth.kmlfile\shell\open\command", 0, 0x20019) = 0, key 0x100)",
                   R"(RegQueryValueExA(0x100, "", 255) = 0, type 1, length 29)",
                   R"(RegCloseKey(0x100) = 0)",
               }));
}

TEST_F(RegistryReaderTest, ADwordIsQueriedAgainIntoFourBytes) {
  registry.set_dword(kHkeyCurrentUser, kKey, "n", 7);
  EXPECT_EQ(Read(kHkeyCurrentUser, kKey, "n"), "7");
  // The first query offers 255 bytes and learns that the type is 4, a dword. The number is then
  // fetched by a second query whose buffer is exactly 4 bytes. Both use the same open key.
  EXPECT_LINES(desktop.log().lines({"RegQueryValueExA"}),
               (std::vector<std::string>{
                   R"(RegQueryValueExA(0x100, "n", 255) = 0, type 4, length 4)",
                   R"(RegQueryValueExA(0x100, "n", 4) = 0, type 4, length 4)",
               }));
}

TEST_F(RegistryReaderTest, RootsOutsideThePredefinedRangeMakeNoCall) {
  registry.set_string(kHkeyCurrentUser, kKey, "v", "abc");
  // 0x7FFFFFFF and 0x80000007 lie just outside the predefined roots 0x80000000 to 0x80000006, so a
  // bound that is off by one shows up here.
  for (std::uint32_t root : {0u, 1u, 0x7FFFFFFFu, 0x80000007u, 0xFFFFFFFFu}) {
    EXPECT_EQ(Read(root, kKey, "v"), "") << root;
  }
  EXPECT_EQ(desktop.log().count(sim::Area::kRegistry), 0u);
  // Both ends of the range are tried.
  Read(kHkeyClassesRoot, kKey, "v");
  Read(kHkeyDynData, kKey, "v");
  // The count was 0 before the two reads, so 2 means that each end of the range led to one open.
  EXPECT_EQ(desktop.log().count("RegOpenKeyExA"), 2u);
}

TEST_F(RegistryReaderTest, FailuresGiveEmptyTextAndNeverLeaveAKeyOpen) {
  struct Row {
    const char* name;
    // Runs after "v" has been set to "abc", so it can delete or lock an existing key, or replace
    // the value.
    std::function<void(sim::Desktop&)> arrange;
    const char* expected;
    std::size_t closes;  // a key that was never opened needs no close
  };
  const std::vector<Row> rows = {
      {"missing key", [](sim::Desktop& d) { d.registry().delete_key(kHkeyCurrentUser, kKey); }, "",
       0},
      {"access denied", [](sim::Desktop& d) { d.registry().deny_access(kHkeyCurrentUser, kKey); },
       "", 0},
      {"open fails", [](sim::Desktop& d) { d.faults().fail("RegOpenKeyExA", 1); }, "", 0},
      {"query fails", [](sim::Desktop& d) { d.faults().fail("RegQueryValueExA", 1); }, "", 1},
      {"second dword query fails",
       [](sim::Desktop& d) {
         // Only a dword is queried twice, so the string has to be replaced before a second query
         // exists that can fail.
         d.registry().set_dword(kHkeyCurrentUser, kKey, "v", 5);
         d.faults().fail("RegQueryValueExA", 2);
       },
       "", 1},
      // The value is read before the close, whose result is not looked at.
      {"close fails", [](sim::Desktop& d) { d.faults().fail("RegCloseKey", 1); }, "abc", 1},
  };
  for (const Row& row : rows) {
    sim::Desktop d;
    d.registry().set_string(kHkeyCurrentUser, kKey, "v", "abc");
    row.arrange(d);
    EXPECT_EQ(ReadRegistryString(d.registry(), kHkeyCurrentUser, kKey, "v"), row.expected)
        << row.name;
    // For "close fails" the count of 1 also shows that a failed close is not tried again.
    EXPECT_EQ(d.log().count("RegCloseKey"), row.closes) << row.name;
  }
}

}  // namespace
}  // namespace kestavo::earth
