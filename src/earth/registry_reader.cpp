/*
 * Reads one registry value in a fixed order: check the root, open the key, query the value, then
 * turn it into text by its reported type. Each failing step returns an empty string, so a caller
 * cannot tell a failure from an empty value.
 */
#include "earth/registry_reader.h"

#include <array>
#include <cstring>

namespace kestavo::earth {

namespace {

constexpr std::uint32_t kBufferSize = 255;

// Closes the key however the reading ends.
class OpenKey {
 public:
  OpenKey(Registry& registry, RegKey key) : registry_(registry), key_(key) {}
  ~OpenKey() { registry_.close_key(key_); }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  RegKey get() const { return key_; }

 private:
  Registry& registry_;
  RegKey key_;
};

}  // namespace

std::string ReadRegistryString(Registry& registry, std::uint32_t root_key,
                               const std::string& sub_key, const std::string& value_name) {
  if (root_key < kHkeyClassesRoot || root_key > kHkeyDynData) return "";
  RegKey handle = 0;
  if (registry.open_key(root_key, sub_key, 0, kKeyRead, handle) != kErrorSuccess) return "";
  // Built only after the open succeeded, so a failed open closes nothing and each later return
  // closes the key once.
  OpenKey key(registry, handle);

  std::array<std::uint8_t, kBufferSize> buffer;
  buffer.fill(' ');
  std::uint32_t length = kBufferSize;
  std::uint32_t type = kRegNone;
  if (registry.query_value(key.get(), value_name, type, buffer.data(), length) != kErrorSuccess) {
    return "";
  }
  if (type == kRegDword) {
    // A number is read again into four bytes of its own; 0xFFFFFFFF comes out as "-1".
    std::array<std::uint8_t, 4> dword{};
    std::uint32_t dword_length = 4;
    if (registry.query_value(key.get(), value_name, type, dword.data(), dword_length) !=
        kErrorSuccess) {
      return "";
    }
    std::int32_t value;
    std::memcpy(&value, dword.data(), sizeof value);  // little-endian, as the registry stores it
    return std::to_string(value);
  }
  // With a length of 0, the unsigned length - 1 below would wrap to 4294967295. A stored "abc"
  // with its NUL reports 4 and yields three characters.
  if (length == 0 || length > kBufferSize) return "";
  return std::string(reinterpret_cast<const char*>(buffer.data()), length - 1);
}

}  // namespace kestavo::earth
