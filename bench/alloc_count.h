// Counts every operator new of the program that links alloc_count.cpp.
#pragma once

#include <cstdint>

namespace kestavo::bench {

std::uint64_t AllocationCount();

}  // namespace kestavo::bench
