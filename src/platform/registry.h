// Registry reads through advapi32's three calls. Return codes are Win32 error codes
// (0 is ERROR_SUCCESS); nothing here raises a Failure.
#pragma once

#include <cstdint>
#include <string>

namespace kestavo {

inline constexpr std::uint32_t kHkeyClassesRoot = 0x80000000u;
inline constexpr std::uint32_t kHkeyCurrentUser = 0x80000001u;
inline constexpr std::uint32_t kHkeyLocalMachine = 0x80000002u;
inline constexpr std::uint32_t kHkeyUsers = 0x80000003u;
inline constexpr std::uint32_t kHkeyPerformanceData = 0x80000004u;
inline constexpr std::uint32_t kHkeyCurrentConfig = 0x80000005u;
inline constexpr std::uint32_t kHkeyDynData = 0x80000006u;
inline constexpr std::uint32_t kKeyRead = 0x20019u;

inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

inline constexpr std::int32_t kErrorSuccess = 0;
inline constexpr std::int32_t kErrorFileNotFound = 2;
inline constexpr std::int32_t kErrorAccessDenied = 5;
inline constexpr std::int32_t kErrorInvalidHandle = 6;
inline constexpr std::int32_t kErrorMoreData = 234;

// An open key, as RegOpenKeyExA hands it out. 0 is no key.
using RegKey = std::uintptr_t;

class Registry {
 public:
  virtual ~Registry() = default;

  // RegOpenKeyExA(root, sub_key, options, sam, &key).
  virtual std::int32_t open_key(std::uint32_t root, const std::string& sub_key,
                                std::uint32_t options, std::uint32_t sam, RegKey& key) = 0;
  // RegQueryValueExA(key, name, 0, &type, data, &length): on entry `length` is the
  // buffer's size in bytes, on return the size of the value's data. A buffer that is
  // too small gives kErrorMoreData and leaves `data` unspecified.
  virtual std::int32_t query_value(RegKey key, const std::string& value_name, std::uint32_t& type,
                                   std::uint8_t* data, std::uint32_t& length) = 0;
  // RegCloseKey.
  virtual std::int32_t close_key(RegKey key) = 0;
};

}  // namespace kestavo
