// Reference handling for plug-in interfaces the host received. Every VST3 object
// starts with its method table, whose first three slots are FUnknown's, so any
// interface pointer can be counted and queried through Vst3FUnknown.
#pragma once

#include <cstdint>
#include <utility>

#include "vst3/vst3.h"

namespace marlin::testhost {

inline const Vst3FUnknownVtbl* unknownTable(void* obj) { return static_cast<Vst3FUnknown*>(obj)->vtbl; }

// addRef on the object; returns the object's answer, the new count.
inline uint32_t AddRef(void* obj) { return unknownTable(obj)->addRef(obj); }
// release on the object; returns the new count (0 when it was freed).
inline uint32_t Release(void* obj) { return unknownTable(obj)->release(obj); }

// The object's current count, seen from outside: addRef answers the new count and
// the paired release restores it.
inline uint32_t RefCount(void* obj) {
  uint32_t n = AddRef(obj);
  Release(obj);
  return n - 1;
}

// queryInterface on the object: its answer, with the out pointer stored in *out.
inline tresult Query(void* obj, const char* iid, void** out) { return unknownTable(obj)->queryInterface(obj, iid, out); }

// One counted reference to a plug-in interface, released when the holder goes.
template <typename T>
class Ref {
 public:
  Ref() = default;
  // Takes over a reference the caller already holds.
  static Ref Adopt(T* p) { return Ref(p); }
  // Adds a reference of its own.
  static Ref Retain(T* p) {
    if (p) AddRef(p);
    return Ref(p);
  }

  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { reset(); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // Gives up the reference without releasing it.
  T* detach() { return std::exchange(p_, nullptr); }
  // Releases the reference now; returns the object's new count (0 for an empty Ref).
  uint32_t reset() {
    T* p = std::exchange(p_, nullptr);
    return p ? Release(p) : 0;
  }

  // Asks this object for another interface; empty when it refuses.
  template <typename U>
  Ref<U> Query(const char* iid) const {
    void* out = nullptr;
    if (!p_ || testhost::Query(p_, iid, &out) != kVst3ResultOk || !out) return {};
    return Ref<U>::Adopt(static_cast<U*>(out));
  }

 private:
  explicit Ref(T* p) : p_(p) {}
  T* p_ = nullptr;
};

}  // namespace marlin::testhost
