// The identifiers of the automation class, as kestavo.idl declares them.
#pragma once

#include <windows.h>

namespace kestavo::com {

// library Kestavo, version 1.0
inline constexpr GUID kLibId = {
    0x0310d772, 0x2150, 0x4cbc, {0x8d, 0x77, 0x70, 0xff, 0x94, 0xef, 0x19, 0xdc}};
inline constexpr WORD kLibMajor = 1;
inline constexpr WORD kLibMinor = 0;
// interface _DVExtension
inline constexpr GUID kIidDVExtension = {
    0x4f6fba4f, 0x7d2c, 0x4246, {0xbb, 0x9e, 0xc7, 0x8e, 0x92, 0xff, 0xa3, 0xfa}};
// coclass DVExtension
inline constexpr GUID kClsidDVExtension = {
    0x7dbe558b, 0x6bc8, 0x48fe, {0xb1, 0x01, 0x7c, 0x76, 0xe7, 0xcd, 0x4d, 0x6d}};

// IDispatchEx (dispex.h), which not every import library defines.
inline constexpr GUID kIidDispatchEx = {
    0xa6ef9860, 0xc720, 0x11d0, {0x93, 0x37, 0x00, 0xa0, 0xc9, 0x0d, 0xca, 0xa9}};

inline constexpr wchar_t kProgId[] = L"Kestavo.DVExtension";
inline constexpr wchar_t kClsidText[] = L"{7DBE558B-6BC8-48FE-B101-7C76E7CD4D6D}";
inline constexpr wchar_t kLibIdText[] = L"{0310D772-2150-4CBC-8D77-70FF94EF19DC}";
inline constexpr wchar_t kClassName[] = L"Kestavo extension object";

// The dispatch identifiers of _DVExtension's methods.
inline constexpr DISPID kDispProcessCommand = 1;
inline constexpr DISPID kDispReturnLabel = 2;
inline constexpr DISPID kDispReturnIndicator = 3;

}  // namespace kestavo::com
