// The identifiers of the automation class. All of them are kestavo.idl's: the GUIDs
// from the IDL compiler's header (their definitions in its kestavo_i.cpp), their
// registry texts, the ProgID, the version and the dispatch identifiers from
// kestavo_ids.h, which the build writes from the IDL.
#pragma once

#include <windows.h>

#include "kestavo_idl.h"
#include "kestavo_ids.h"

namespace kestavo::com {

// IDispatchEx (dispex.h), which not every import library defines.
inline constexpr GUID kIidDispatchEx = {
    0xa6ef9860, 0xc720, 0x11d0, {0x93, 0x37, 0x00, 0xa0, 0xc9, 0x0d, 0xca, 0xa9}};

}  // namespace kestavo::com
