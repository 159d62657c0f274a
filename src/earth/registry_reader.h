// Reading one registry value as text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/registry.h"

namespace kestavo::earth {

// The value `value_name` ("" for the default value) of `sub_key` under the predefined
// root `root_key` (0x80000000..0x80000006), as text: a string value less its closing
// NUL, unexpanded; a REG_DWORD in signed decimal; other types as their bytes less the
// last. "" when anything fails, a value of more than 255 bytes included. Never raises;
// a key that was opened is always closed.
std::string ReadRegistryString(Registry& registry, std::uint32_t root_key,
                               const std::string& sub_key, const std::string& value_name);

}  // namespace kestavo::earth
