// The simulated registry: a hive of keys under the seven predefined roots, with typed
// values stored as raw bytes, as Windows stores them.
//
// Semantics of the three calls, as advapi32 has them:
// - RegOpenKeyExA opens a key below a predefined root or below a key already open;
//   names compare without regard to case; "" opens the parent key itself (a new
//   handle); a trailing backslash is ignored, an empty name inside the path is not
//   found. Codes: 0, ERROR_FILE_NOT_FOUND (2) for a missing key, ERROR_ACCESS_DENIED
//   (5) for a key whose access a test denied, ERROR_INVALID_HANDLE (6) for a root
//   that is neither predefined nor open.
// - RegQueryValueExA: "" names the key's default value. A NULL data pointer gives the
//   type and size only; a buffer smaller than the data gives ERROR_MORE_DATA (234)
//   with the size needed and the buffer untouched; a missing value gives 2, an
//   unknown key handle 6.
// - RegCloseKey: 0, or 6 for a handle that is not open. Closing a predefined root
//   succeeds and does nothing.
// Handles are 0x100, 0x104, ... and never reused. The test can ask which keys are
// still open (every key opened should be closed again).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/sim/call_log.h"
#include "platform/sim/faults.h"

namespace kestavo::sim {

struct RegistryValue {
  std::uint32_t type = kRegNone;
  std::string bytes;  // the raw data
  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

class SimRegistry final : public Registry {
 public:
  SimRegistry(CallLog& log, Faults& faults);
  ~SimRegistry() override;

  std::int32_t open_key(std::uint32_t root, const std::string& sub_key, std::uint32_t options,
                        std::uint32_t sam, RegKey& key) override;
  std::int32_t query_value(RegKey key, const std::string& value_name, std::uint32_t& type,
                           std::uint8_t* data, std::uint32_t& length) override;
  std::int32_t close_key(RegKey key) override;

  // ---- The test's side: nothing below is recorded. ----
  // Paths are backslash-separated below a predefined root; missing keys on the way
  // are created. Throws std::invalid_argument for a root that is not predefined.

  void create_key(std::uint32_t root, const std::string& path);
  // REG_SZ / REG_EXPAND_SZ: the text and its closing NUL.
  void set_string(std::uint32_t root, const std::string& path, const std::string& name,
                  const std::string& text);
  void set_expand_string(std::uint32_t root, const std::string& path, const std::string& name,
                         const std::string& text);
  // REG_MULTI_SZ: each text with its NUL, and one NUL more.
  void set_multi_string(std::uint32_t root, const std::string& path, const std::string& name,
                        const std::vector<std::string>& texts);
  // REG_DWORD / REG_QWORD, little-endian.
  void set_dword(std::uint32_t root, const std::string& path, const std::string& name,
                 std::uint32_t value);
  void set_qword(std::uint32_t root, const std::string& path, const std::string& name,
                 std::uint64_t value);
  void set_binary(std::uint32_t root, const std::string& path, const std::string& name,
                  const std::string& bytes);
  // Any type with any bytes: a REG_SZ without its NUL, a DWORD of 3 bytes, ...
  void set_raw(std::uint32_t root, const std::string& path, const std::string& name,
               std::uint32_t type, const std::string& bytes);
  void delete_value(std::uint32_t root, const std::string& path, const std::string& name);
  void delete_key(std::uint32_t root, const std::string& path);
  // Opening this key (not the keys below it) gives ERROR_ACCESS_DENIED.
  void deny_access(std::uint32_t root, const std::string& path, bool denied = true);

  std::optional<RegistryValue> value(std::uint32_t root, const std::string& path,
                                     const std::string& name) const;
  bool key_exists(std::uint32_t root, const std::string& path) const;
  // The keys open now, as "HKEY_CURRENT_USER\Software\Google" lines.
  std::vector<std::string> open_keys() const;

  // "HKEY_CLASSES_ROOT", ..., or the number in hexadecimal.
  static std::string root_name(std::uint32_t root);

 private:
  struct Key;
  Key* walk(Key* from, std::string_view path, bool create) const;
  Key* root_key(std::uint32_t root) const;
  Key& make_key(std::uint32_t root, const std::string& path);

  CallLog& log_;
  Faults& faults_;
  std::map<std::uint32_t, std::unique_ptr<Key>> roots_;
  struct Open {
    Key* key = nullptr;
    std::string path;
  };
  std::map<RegKey, Open> open_;
  RegKey next_handle_ = 0x100;
};

}  // namespace kestavo::sim
