/*
 * Keeps a tree of keys per predefined root and answers open, query and close calls from it, with
 * an injected fault taking precedence over the real outcome. Opening walks the path and stores a
 * pointer to the key under a new handle; queries go through that handle, and closing drops it.
 * Test setters build the same tree through make_key, which creates what is missing. Deleting a key
 * only marks it, so nodes are never freed before the registry itself and the pointers behind open
 * handles stay valid.
 */
#include "platform/sim/registry.h"

#include <cstring>
#include <stdexcept>

#include "platform/sim/ascii.h"

namespace kestavo::sim {

// One node of the tree. Lookups use the lower-case map keys, while name and path keep the spelling
// of the first creation. A node with deleted set still hangs in its parent's map, so whoever gets
// one from walk without create must test the flag.
struct SimRegistry::Key {
  std::string name;
  std::string path;  // "HKEY_...\A\B", as created
  std::map<std::string, std::unique_ptr<Key>> children;  // by lower-case name
  std::map<std::string, RegistryValue> values;           // by lower-case name
  bool denied = false;
  bool deleted = false;
};

namespace {

constexpr std::uint32_t kRoots[] = {kHkeyClassesRoot, kHkeyCurrentUser, kHkeyLocalMachine,
                                    kHkeyUsers,       kHkeyPerformanceData, kHkeyCurrentConfig,
                                    kHkeyDynData};

// A range test, which works because the predefined roots are consecutive numbers from 0x80000000
// to 0x80000006.
bool IsPredefined(std::uint32_t root) { return root >= kHkeyClassesRoot && root <= kHkeyDynData; }

// Lowest byte first, whatever the host's byte order: 0x12345678 in 4 bytes gives 78 56 34 12.
std::string LittleEndian(std::uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
  return out;
}

}  // namespace

SimRegistry::SimRegistry(CallLog& log, Faults& faults) : log_(log), faults_(faults) {
  for (std::uint32_t root : kRoots) {
    auto key = std::make_unique<Key>();
    key->name = root_name(root);
    key->path = key->name;
    roots_.emplace(root, std::move(key));
  }
}

// Defined here because destroying the map of unique_ptr needs Key complete, and the header only
// declares it.
SimRegistry::~SimRegistry() = default;

std::string SimRegistry::root_name(std::uint32_t root) {
  switch (root) {
    case kHkeyClassesRoot: return "HKEY_CLASSES_ROOT";
    case kHkeyCurrentUser: return "HKEY_CURRENT_USER";
    case kHkeyLocalMachine: return "HKEY_LOCAL_MACHINE";
    case kHkeyUsers: return "HKEY_USERS";
    case kHkeyPerformanceData: return "HKEY_PERFORMANCE_DATA";
    case kHkeyCurrentConfig: return "HKEY_CURRENT_CONFIG";
    case kHkeyDynData: return "HKEY_DYN_DATA";
    // Reached for the handle of an open key used as parent, which the log then shows as a number.
    default: return Hex(root);
  }
}

SimRegistry::Key* SimRegistry::root_key(std::uint32_t root) const {
  auto it = roots_.find(root);
  return it == roots_.end() ? nullptr : it->second.get();
}

// Follows the path one name at a time from the given key; an empty path gives that key itself.
// Without create, a missing name yields nullptr, but a deleted key is returned like a live one.
// With create, missing keys are added and deleted ones revived at each step, so making A\B after A
// was deleted brings back both.
SimRegistry::Key* SimRegistry::walk(Key* from, std::string_view path, bool create) const {
  if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  Key* at = from;
  while (at != nullptr && !path.empty()) {
    const std::size_t cut = path.find('\\');
    const std::string_view name = path.substr(0, cut);
    path = cut == std::string_view::npos ? std::string_view() : path.substr(cut + 1);
    // Two backslashes in a row, as in A\\B, leave an empty name, which is refused even with
    // create.
    if (name.empty()) return nullptr;
    auto it = at->children.find(AsciiLower(name));
    if (it == at->children.end()) {
      if (!create) return nullptr;
      auto child = std::make_unique<Key>();
      child->name = std::string(name);
      child->path = at->path + "\\" + child->name;
      it = at->children.emplace(AsciiLower(name), std::move(child)).first;
    }
    at = it->second.get();
    if (create && at->deleted) {
      // Made anew where a deleted key was: empty, its old subkeys stay deleted.
      at->deleted = false;
      // Access denial belonged to the deleted key, so the new one starts without it.
      at->denied = false;
      at->values.clear();
    }
    if (cut == std::string_view::npos) break;
  }
  return at;
}

SimRegistry::Key& SimRegistry::make_key(std::uint32_t root, const std::string& path) {
  Key* base = root_key(root);
  if (base == nullptr) throw std::invalid_argument("not a predefined root: " + Hex(root));
  Key* key = walk(base, path, true);
  if (key == nullptr) throw std::invalid_argument("bad registry path: " + path);
  return *key;
}

// ---- The recorded interface ----

std::int32_t SimRegistry::open_key(std::uint32_t root, const std::string& sub_key,
                                   std::uint32_t options, std::uint32_t sam, RegKey& key) {
  std::int32_t code = kErrorSuccess;
  Key* base = root_key(root);
  // Not a predefined root, so it may be a handle from an earlier open_key.
  if (base == nullptr) {
    auto it = open_.find(root);
    base = it == open_.end() ? nullptr : it->second.key;
  }
  Key* found = nullptr;
  if (auto fault = faults_.hit("RegOpenKeyExA")) {
    // A fault of 0 names no code of its own and stands for access denied.
    code = *fault != 0 ? *fault : kErrorAccessDenied;
  } else if (base == nullptr) {
    // The order matters: walk is reached only with a valid parent, and denied is read only from a
    // key that was found and is not deleted. Denial counts for the last key alone, so a denied A
    // does not stop A\B from opening.
    code = kErrorInvalidHandle;
  } else if ((found = walk(base, sub_key, false)) == nullptr || found->deleted) {
    code = kErrorFileNotFound;
  } else if (found->denied) {
    code = kErrorAccessDenied;
  }
  std::string result = Dec(code);
  if (code == kErrorSuccess) {
    // key is written on success only; after an error the caller's variable is unchanged. Opening
    // the same key twice gives two handles, and each needs its own close.
    key = next_handle_;
    next_handle_ += 4;
    open_.emplace(key, Open{found, found->path});
    result += ", key " + Hex(key);
  }
  log_.add({Area::kRegistry, "RegOpenKeyExA", 0,
            {root_name(root), Quote(sub_key), Hex(options), Hex(sam)}, result});
  return code;
}

std::int32_t SimRegistry::query_value(RegKey key, const std::string& value_name,
                                      std::uint32_t& type, std::uint8_t* data,
                                      std::uint32_t& length) {
  // Saved first, because length is both the buffer size coming in and the data size going out.
  const std::uint32_t buffer = length;
  std::int32_t code = kErrorSuccess;
  auto it = open_.find(key);
  const RegistryValue* value = nullptr;
  if (auto fault = faults_.hit("RegQueryValueExA")) {
    code = *fault != 0 ? *fault : kErrorAccessDenied;
  } else if (it == open_.end()) {
    // Has to precede the next test, which reads through the iterator.
    code = kErrorInvalidHandle;
  } else if (auto v = it->second.key->values.find(AsciiLower(value_name));
             it->second.key->deleted || v == it->second.key->values.end()) {
    code = kErrorFileNotFound;
  } else {
    value = &v->second;
    type = value->type;
    const auto size = static_cast<std::uint32_t>(value->bytes.size());
    // Type and size are reported even when the data does not fit: a 4-byte value with a 2-byte
    // buffer returns ERROR_MORE_DATA, sets length to 4 and copies nothing.
    length = size;
    if (data != nullptr) {
      if (buffer < size) {
        code = kErrorMoreData;
      } else if (size > 0) {
        std::memcpy(data, value->bytes.data(), size);
      }
    }
  }
  std::string result = Dec(code);
  if (value != nullptr) result += ", type " + Dec(type) + ", length " + Dec(length);
  log_.add({Area::kRegistry, "RegQueryValueExA", 0,
            {Hex(key), Quote(value_name), data == nullptr ? "NULL" : Dec(buffer)}, result});
  return code;
}

std::int32_t SimRegistry::close_key(RegKey key) {
  std::int32_t code = kErrorSuccess;
  if (auto fault = faults_.hit("RegCloseKey")) {
    // With a fault the handle is not erased, so open_keys still lists it.
    code = *fault != 0 ? *fault : kErrorInvalidHandle;
  } else if (key <= 0xffffffffu && IsPredefined(static_cast<std::uint32_t>(key))) {
    code = kErrorSuccess;
  } else if (open_.erase(key) == 0) {
    code = kErrorInvalidHandle;
  }
  log_.add({Area::kRegistry, "RegCloseKey", 0, {Hex(key)}, Dec(code)});
  return code;
}

// ---- The test's side ----

void SimRegistry::create_key(std::uint32_t root, const std::string& path) {
  make_key(root, path);
}

void SimRegistry::set_raw(std::uint32_t root, const std::string& path, const std::string& name,
                          std::uint32_t type, const std::string& bytes) {
  // Replaces type and bytes of an existing value together, so no trace of the former type remains.
  make_key(root, path).values.insert_or_assign(AsciiLower(name), RegistryValue{type, bytes});
}

void SimRegistry::set_string(std::uint32_t root, const std::string& path,
                             const std::string& name, const std::string& text) {
  set_raw(root, path, name, kRegSz, text + '\0');
}

void SimRegistry::set_expand_string(std::uint32_t root, const std::string& path,
                                    const std::string& name, const std::string& text) {
  set_raw(root, path, name, kRegExpandSz, text + '\0');
}

void SimRegistry::set_multi_string(std::uint32_t root, const std::string& path,
                                   const std::string& name,
                                   const std::vector<std::string>& texts) {
  std::string bytes;
  for (const std::string& text : texts) bytes += text + '\0';
  // The texts "a" and "b" give five bytes, a NUL b NUL NUL; an empty list gives a single NUL.
  bytes += '\0';
  set_raw(root, path, name, kRegMultiSz, bytes);
}

void SimRegistry::set_dword(std::uint32_t root, const std::string& path,
                            const std::string& name, std::uint32_t value) {
  set_raw(root, path, name, kRegDword, LittleEndian(value, 4));
}

void SimRegistry::set_qword(std::uint32_t root, const std::string& path,
                            const std::string& name, std::uint64_t value) {
  set_raw(root, path, name, kRegQword, LittleEndian(value, 8));
}

void SimRegistry::set_binary(std::uint32_t root, const std::string& path,
                             const std::string& name, const std::string& bytes) {
  set_raw(root, path, name, kRegBinary, bytes);
}

void SimRegistry::delete_value(std::uint32_t root, const std::string& path,
                               const std::string& name) {
  Key* base = root_key(root);
  // Looks up without create, so deleting from a missing key adds nothing to the tree.
  if (Key* key = base ? walk(base, path, false) : nullptr) key->values.erase(AsciiLower(name));
}

void SimRegistry::delete_key(std::uint32_t root, const std::string& path) {
  Key* base = root_key(root);
  Key* key = base ? walk(base, path, false) : nullptr;
  // Roots are never deleted: an empty path leads back to base and is ignored.
  if (key == nullptr || key == base) return;
  // The key stays in memory (open handles may point at it) but is gone from the tree:
  // it is marked, with everything below it.
  struct Marker {
    static void mark(Key& k) {
      k.deleted = true;
      for (auto& [name, child] : k.children) mark(*child);
    }
  };
  Marker::mark(*key);
}

void SimRegistry::deny_access(std::uint32_t root, const std::string& path, bool denied) {
  // Goes through make_key, so the key is created if missing, even when denied is false. Handles
  // already open keep working, since only open_key reads the flag.
  make_key(root, path).denied = denied;
}

std::optional<RegistryValue> SimRegistry::value(std::uint32_t root, const std::string& path,
                                                const std::string& name) const {
  Key* base = root_key(root);
  Key* key = base ? walk(base, path, false) : nullptr;
  if (key == nullptr || key->deleted) return std::nullopt;
  auto it = key->values.find(AsciiLower(name));
  if (it == key->values.end()) return std::nullopt;
  return it->second;
}

bool SimRegistry::key_exists(std::uint32_t root, const std::string& path) const {
  Key* base = root_key(root);
  Key* key = base ? walk(base, path, false) : nullptr;
  return key != nullptr && !key->deleted;
}

std::vector<std::string> SimRegistry::open_keys() const {
  std::vector<std::string> out;
  // Handles only grow and the map is sorted by them, so the paths come in order of opening, with a
  // repeat for a key opened twice.
  for (const auto& [handle, open] : open_) out.push_back(open.path);
  return out;
}

}  // namespace kestavo::sim
