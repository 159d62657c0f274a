// Counts every operator new of the program that links alloc_count.cpp, and apart
// from the total those made while a call of the core's runs in the platform below it
// (between EnterPlatform and LeavePlatform: bench/boundary.h's hooks).
#pragma once

#include <cstdint>

namespace kestavo::bench {

std::uint64_t AllocationCount();
std::uint64_t PlatformAllocationCount();

// The hooks of a BoundaryPlatform whose platform's allocations are counted apart.
// Calls nest; the program is single-threaded while it counts.
void EnterPlatform();
void LeavePlatform();

}  // namespace kestavo::bench
