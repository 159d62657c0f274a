// Reading one registry value as text.
#pragma once

#include <cstdint>
#include <string>

#include "platform/registry.h"

namespace kestavo::earth {

// The value `valueName` ("" for the default value) of `subKey` under the predefined
// root `rootKey` (0x80000000..0x80000006), as text: a string value less its closing
// NUL, unexpanded; a REG_DWORD in signed decimal; other types as their bytes less the
// last. "" when anything fails, a value of more than 255 bytes included. Never raises;
// a key that was opened is always closed.
std::string ReadRegistryString(Registry& registry, std::uint32_t rootKey,
                               const std::string& subKey, const std::string& valueName);

}  // namespace kestavo::earth
