// Registry over advapi32. The keys that open_key hands out are owned here until
// close_key; those still open when the registry goes are closed then.
#include <map>

#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"

namespace kestavo::win32 {

// These constants go to advapi32, and its types and results come back, with no translation between
// the two sets, so a value that differs from the system header must stop the build.
static_assert(kKeyRead == KEY_READ);
static_assert(kRegSz == REG_SZ && kRegExpandSz == REG_EXPAND_SZ && kRegBinary == REG_BINARY &&
              kRegDword == REG_DWORD && kRegMultiSz == REG_MULTI_SZ && kRegQword == REG_QWORD);
static_assert(kErrorSuccess == ERROR_SUCCESS && kErrorFileNotFound == ERROR_FILE_NOT_FOUND &&
              kErrorAccessDenied == ERROR_ACCESS_DENIED &&
              kErrorInvalidHandle == ERROR_INVALID_HANDLE && kErrorMoreData == ERROR_MORE_DATA);

namespace {

bool IsPredefined(std::uint32_t root) {
  return root >= kHkeyClassesRoot && root <= kHkeyDynData;
}

// The predefined roots are 32-bit values that the system sign-extends on Win64.
HKEY PredefinedKey(std::uint32_t root) {
  // The cast through int32_t is what copies the top bit upwards: 0x80000002 becomes
  // 0xFFFFFFFF80000002 on Win64. A direct widening of the unsigned value would leave the upper
  // half zero.
  return reinterpret_cast<HKEY>(
      static_cast<std::intptr_t>(static_cast<std::int32_t>(root)));
}

HKEY ToHkey(RegKey key) { return reinterpret_cast<HKEY>(key); }

class Win32Registry final : public Registry {
 public:
  std::int32_t open_key(std::uint32_t root, const std::string& sub_key, std::uint32_t options,
                        std::uint32_t sam, RegKey& key) override {
    HKEY parent = nullptr;
    if (IsPredefined(root)) {
      parent = PredefinedKey(root);
    } else if (open_.count(root) != 0) {
      // A key of ours: handles the system gives out fit in 32 bits.
      parent = ToHkey(root);
    } else {
      return kErrorInvalidHandle;
    }
    HKEY opened = nullptr;
    const LONG result = ::RegOpenKeyExA(parent, sub_key.c_str(), options, sam, &opened);
    // On failure `key` keeps its old value and nothing is recorded, so there is nothing to close.
    if (result != ERROR_SUCCESS) return result;
    key = reinterpret_cast<RegKey>(opened);
    // Built in place from the raw handle, because UniqueKey can be neither copied nor moved.
    open_.try_emplace(key, opened);
    return kErrorSuccess;
  }

  std::int32_t query_value(RegKey key, const std::string& value_name, std::uint32_t& type,
                           std::uint8_t* data, std::uint32_t& length) override {
    HKEY handle = nullptr;
    // The width test comes before the cast, which drops the upper half: 0x180000002 would
    // otherwise be taken for the root 0x80000002.
    if (key <= 0xFFFFFFFFu && IsPredefined(static_cast<std::uint32_t>(key))) {
      handle = PredefinedKey(static_cast<std::uint32_t>(key));
    } else if (open_.count(key) != 0) {
      handle = ToHkey(key);
    } else {
      return kErrorInvalidHandle;
    }
    DWORD value_type = REG_NONE;
    DWORD size = length;
    const LONG result =
        ::RegQueryValueExA(handle, value_name.c_str(), nullptr, &value_type, data, &size);
    // ERROR_MORE_DATA also reports type and size, so the caller can retry with a larger buffer: a
    // 10-byte value read with `length` 4 gives kErrorMoreData and `length` 10. Other errors leave
    // both outputs unchanged.
    if (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
      type = value_type;
      length = size;
    }
    return result;
  }

  std::int32_t close_key(RegKey key) override {
    if (key <= 0xFFFFFFFFu && IsPredefined(static_cast<std::uint32_t>(key))) {
      return kErrorSuccess;
    }
    auto it = open_.find(key);
    if (it == open_.end()) return kErrorInvalidHandle;
    // Closed explicitly to get the result; the destructor run by erase then finds a null handle
    // and does not close it twice. The entry goes even if closing failed, so a second close_key
    // gives kErrorInvalidHandle.
    const LONG result = it->second.close();
    open_.erase(it);
    return result;
  }

 private:
  std::map<RegKey, UniqueKey> open_;
};

}  // namespace

std::unique_ptr<Registry> MakeRegistry() { return std::make_unique<Win32Registry>(); }

}  // namespace kestavo::win32
