// Registry reads: typed values, sizes, ERROR_MORE_DATA, missing keys and values,
// keys opened below keys, closing.
#include <string>

#include "contract/contract_desktop.h"

namespace kestavo::contract {
namespace {

// Writes one value of each tested type below a test key and reads them back through the Registry
// calls. The fixture stores the values through the desktop before each test, and open() remembers
// the handles it gets so that the destructor can close them. Tests that expect opening to fail, or
// that close a handle themselves, call open_key directly to stay out of that list.
const std::string kKey = std::string(kTestKey) + "\\Values";

// Lays the number out lowest byte first, whatever the host's byte order: 0x01020304 becomes 04 03
// 02 01.
std::string Le32(std::uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

class RegistryContract : public ContractTest {
 protected:
  RegistryContract() {
    // The explicit length keeps the zero bytes that a plain string constructor would stop at. The
    // 14 bytes are 12 characters, the written \0 and the literal's own terminator; the size tests
    // below count on 14.
    desktop().set_registry_value(kKey, "KMLPath", kRegSz, std::string("C:\\Earth\\kml\0", 14));
    desktop().set_registry_value(kKey, "Expand", kRegExpandSz, std::string("%TEMP%\\x\0", 10));
    desktop().set_registry_value(kKey, "Count", kRegDword, Le32(0x01020304));
    desktop().set_registry_value(kKey, "Blob", kRegBinary, std::string("\x01\x00\xFF", 3));
    desktop().set_registry_value(kKey, "", kRegSz, std::string("default\0", 8));
    desktop().set_registry_value(kKey, "Multi", kRegMultiSz, std::string("a\0bc\0\0", 6));
    // The low half comes first, so the eight bytes hold 5 + 1 * 2^32 = 4294967301.
    desktop().set_registry_value(kKey, "Big", kRegQword, Le32(5) + Le32(1));
    desktop().set_registry_value(kKey + "\\Sub", "Inner", kRegSz, std::string("in\0", 3));
  }
  // Runs before the base class is destroyed, so the platform is still there to close the handles.
  ~RegistryContract() override {
    for (RegKey key : opened_) reg().close_key(key);
  }

  Registry& reg() { return platform().registry; }

  // The root may be a predefined key or an already open key cast to 32 bits. A failure is recorded
  // but does not stop the test: the caller gets 0, and 0 is not put on the list to close.
  RegKey open(std::uint32_t root, const std::string& path) {
    RegKey key = 0;
    EXPECT_EQ(reg().open_key(root, path, 0, kKeyRead, key), kErrorSuccess) << path;
    if (key != 0) opened_.push_back(key);
    return key;
  }

  std::vector<RegKey> opened_;
};

// The rows repeat the bytes given in the constructor, so a value changed there must be changed
// here too. Strings come back raw, with their zero bytes, and "%TEMP%" is not expanded.
TEST_P(RegistryContract, TypedValuesComeBackAsStored) {
  const RegKey key = open(kHkeyCurrentUser, kKey);
  struct Row {
    const char* name;
    std::uint32_t type;
    std::string bytes;
  };
  const Row rows[] = {
      {"KMLPath", kRegSz, std::string("C:\\Earth\\kml\0", 14)},
      {"Expand", kRegExpandSz, std::string("%TEMP%\\x\0", 10)},
      {"Count", kRegDword, Le32(0x01020304)},
      {"Blob", kRegBinary, std::string("\x01\x00\xFF", 3)},
      {"", kRegSz, std::string("default\0", 8)},
      {"Multi", kRegMultiSz, std::string("a\0bc\0\0", 6)},
      {"Big", kRegQword, Le32(5) + Le32(1)},
  };
  for (const Row& row : rows) {
    std::uint8_t data[64] = {};
    std::uint32_t type = 0;
    // Goes in as the room in the buffer and comes out as the bytes stored, so it is set afresh for
    // each row.
    std::uint32_t length = sizeof data;
    ASSERT_EQ(reg().query_value(key, row.name, type, data, length), kErrorSuccess) << row.name;
    EXPECT_EQ(type, row.type) << row.name;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), row.bytes) << row.name;
  }
}

// A null buffer asks only for type and size and succeeds. A buffer of 4 bytes gives kErrorMoreData
// but still reports 14, and one of exactly 14 is enough.
TEST_P(RegistryContract, SizeQueryAndTooSmallBuffer) {
  const RegKey key = open(kHkeyCurrentUser, kKey);
  std::uint32_t type = 0;
  std::uint32_t length = 0;
  ASSERT_EQ(reg().query_value(key, "KMLPath", type, nullptr, length), kErrorSuccess);
  EXPECT_EQ(type, kRegSz);
  EXPECT_EQ(length, 14u);

  std::uint8_t small[4] = {};
  length = sizeof small;
  EXPECT_EQ(reg().query_value(key, "KMLPath", type, small, length), kErrorMoreData);
  EXPECT_EQ(length, 14u) << "the size needed";

  std::uint8_t exact[14] = {};
  length = sizeof exact;
  EXPECT_EQ(reg().query_value(key, "KMLPath", type, exact, length), kErrorSuccess);
  EXPECT_EQ(length, 14u);
}

TEST_P(RegistryContract, MissingKeysAndValues) {
  RegKey key = 0;
  EXPECT_EQ(reg().open_key(kHkeyCurrentUser, kKey + "\\Nothing", 0, kKeyRead, key),
            kErrorFileNotFound);
  const RegKey values = open(kHkeyCurrentUser, kKey);
  std::uint8_t data[8];
  std::uint32_t type = 0;
  std::uint32_t length = sizeof data;
  EXPECT_EQ(reg().query_value(values, "NoSuchValue", type, data, length), kErrorFileNotFound);
}

TEST_P(RegistryContract, NamesIgnoreCaseAndKeysOpenBelowOpenKeys) {
  const RegKey key = open(kHkeyCurrentUser, "software\\KESTAVOCONTRACTTEST\\values");
  ASSERT_NE(key, 0u);
  std::uint8_t data[16] = {};
  std::uint32_t type = 0;
  std::uint32_t length = sizeof data;
  EXPECT_EQ(reg().query_value(key, "kmlpath", type, data, length), kErrorSuccess);

  // An open key serves as the root here, so "Sub" is looked up below it and not below the current
  // user's root.
  const RegKey sub = open(static_cast<std::uint32_t>(key), "Sub");
  length = sizeof data;
  ASSERT_EQ(reg().query_value(sub, "Inner", type, data, length), kErrorSuccess);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), std::string("in\0", 3));

  // "" opens the key itself again, as a handle of its own.
  const RegKey again = open(static_cast<std::uint32_t>(key), "");
  // Separate handles matter because the fixture closes both, and a second close of one handle is
  // an error.
  EXPECT_NE(again, key);
  length = sizeof data;
  EXPECT_EQ(reg().query_value(again, "KMLPath", type, data, length), kErrorSuccess);
}

// Opens without open(), which would have the destructor close the same key a third time.
TEST_P(RegistryContract, ClosingTwiceGivesInvalidHandle) {
  RegKey key = 0;
  ASSERT_EQ(reg().open_key(kHkeyCurrentUser, kKey, 0, kKeyRead, key), kErrorSuccess);
  EXPECT_EQ(reg().close_key(key), kErrorSuccess);
  EXPECT_EQ(reg().close_key(key), kErrorInvalidHandle);
  EXPECT_EQ(reg().close_key(kHkeyCurrentUser), kErrorSuccess) << "a predefined root";
}

KESTAVO_CONTRACT_SUITE(RegistryContract);

}  // namespace
}  // namespace kestavo::contract
