/*
 * Replaces the global allocation functions with versions built on malloc and aligned_alloc that
 * report requests to process-wide atomics. The throwing and nothrow forms of new go through
 * allocate or allocateAligned, which call count first. AllocationScope holds no data itself: it
 * resets the shared totals and switches counting on and off, so a second open scope would wipe the
 * first one's totals.
 */
#include "support/alloc_counter.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<int64_t> allocations{0};
std::atomic<int64_t> largest{0};

// Runs before the allocation, so failed requests count too, at the size asked for. It must not
// allocate, or it would re-enter operator new.
void count(std::size_t size) {
  if (!counting.load(std::memory_order_relaxed)) return;
  allocations.fetch_add(1, std::memory_order_relaxed);
  int64_t seen = largest.load(std::memory_order_relaxed);
  // A failed exchange reloads seen: a thread storing 100 over 64 that loses to 256 rereads 256 and
  // stops.
  while (static_cast<int64_t>(size) > seen &&
         !largest.compare_exchange_weak(seen, static_cast<int64_t>(size), std::memory_order_relaxed)) {
  }
}

void* allocate(std::size_t size) {
  count(size);
  // malloc(0) may return null, which operator new would take for a failure.
  return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t align) {
  count(size);
  // For example, 20 bytes at alignment 16 become 35 / 16 * 16 = 32, and 0 bytes become 16.
  const std::size_t alignment = static_cast<std::size_t>(align);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = ((size == 0 ? 1 : size) + alignment - 1) / alignment * alignment;
  return std::aligned_alloc(alignment, rounded);
}

}  // namespace

namespace marlin::testsupport {

AllocationScope::AllocationScope() {
  // Cleared before counting starts; the other order could erase an allocation just recorded by
  // another thread.
  allocations.store(0);
  largest.store(0);
  counting.store(true);
}

AllocationScope::~AllocationScope() { counting.store(false); }

int64_t AllocationScope::Count() const { return allocations.load(); }

int64_t AllocationScope::Largest() const { return largest.load(); }

}  // namespace marlin::testsupport

void* operator new(std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
// Null goes back to the caller here instead of becoming bad_alloc.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  if (void* p = allocateAligned(size, align)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
  if (void* p = allocateAligned(size, align)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return allocateAligned(size, align);
}

// free releases memory from both malloc and aligned_alloc, so every form of delete can ignore its
// size and alignment. Another allocator above would need matching changes here.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
