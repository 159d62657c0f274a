// The program's replaceable allocation functions, counting. The count is a plain
// atomic integer, so it needs no construction.
#include "bench/alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Replaces the global operator new and delete so that a request passes through Count on its way to
// malloc, and free gives the memory back. A request made while the platform depth is above zero
// adds to both totals, so the platform's total is a part of the full one. Neither total is reset:
// a caller reads before and after its run and subtracts.
std::atomic<std::uint64_t> g_allocations{0};
std::atomic<std::uint64_t> g_platform_allocations{0};
std::atomic<int> g_platform_depth{0};

void Count() {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (g_platform_depth.load(std::memory_order_relaxed) > 0) {
    g_platform_allocations.fetch_add(1, std::memory_order_relaxed);
  }
}
}  // namespace

namespace kestavo::bench {
std::uint64_t AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }
std::uint64_t PlatformAllocationCount() {
  return g_platform_allocations.load(std::memory_order_relaxed);
}
void EnterPlatform() { g_platform_depth.fetch_add(1, std::memory_order_relaxed); }
void LeavePlatform() { g_platform_depth.fetch_sub(1, std::memory_order_relaxed); }
}  // namespace kestavo::bench

void* operator new(std::size_t size) {
  Count();
  // malloc(0) may return null, which would be taken here for exhausted memory and throw, so size
  // zero asks for one byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  Count();
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
