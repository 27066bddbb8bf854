#include "internal/lifetime/lifetime.hpp"

#include <atomic>
#include <algorithm>
#include <cstddef>

namespace marlin::lifetime {

namespace {

// A fixed table, constant-initialised and trivially destructible, so that nothing here
// depends on the order of static construction or destruction. A handful of objects
// use it; one registered past its end is simply kept for the life of the process.
constexpr size_t kSlots = 64;

struct slot {
  std::atomic<void (*)(void*)> release{nullptr};
  std::atomic<void*> object{nullptr};
};

slot slots[kSlots];
std::atomic<size_t> used{0};

// Runs from .fini_array: in the loader's finalisation at exit, after every atexit and
// static destructor handler (or at dlclose, in a module that may be unmapped).
__attribute__((destructor)) void releaseAll() {
  for (size_t i = std::min(used.load(std::memory_order_acquire), kSlots); i-- > 0;) {
    void (*release)(void*) = slots[i].release.exchange(nullptr, std::memory_order_acq_rel);
    if (release != nullptr) release(slots[i].object.load(std::memory_order_acquire));
  }
}

}  // namespace

void ReleaseAtUnload(void (*release)(void*), void* object) {
  const size_t i = used.fetch_add(1, std::memory_order_acq_rel);
  if (i >= kSlots) return;
  slots[i].object.store(object, std::memory_order_release);
  slots[i].release.store(release, std::memory_order_release);
}

}  // namespace marlin::lifetime
