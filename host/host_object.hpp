// The common shape of the host-side objects handed to the plug-in: a C++ object with
// one reference count, presenting one face per VST3 interface. A face is what the
// plug-in's interface pointer points at: the method table first, then a pointer
// back to the object, so one object answers several interfaces with one count.
// All faces of an owner have the same type, so the FUnknown methods shared by
// several tables find the object whichever face they were called on.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace marlin::testhost {

template <typename Owner>
struct Face {
  const void* vtbl;
  Owner* owner;

  static Owner* Of(void* self) { return static_cast<Face*>(self)->owner; }
};

// Created with a count of 1, the creator's reference; freed by the release that
// takes the count to 0. A plug-in that releases more than it added therefore frees
// the object under the test, which the address sanitizer reports.
class HostObject {
 public:
  HostObject(const HostObject&) = delete;
  HostObject& operator=(const HostObject&) = delete;

  uint32_t AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t Release() {
    uint32_t n = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) delete this;
    return n;
  }
  uint32_t RefCount() const { return refs_.load(std::memory_order_acquire); }

 protected:
  HostObject() = default;
  virtual ~HostObject() = default;

 private:
  std::atomic<uint32_t> refs_{1};
};

// The test's own reference to a host object.
template <typename T>
class HostPtr {
 public:
  HostPtr() = default;
  static HostPtr Adopt(T* p) { return HostPtr(p); }

  HostPtr(HostPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  HostPtr& operator=(HostPtr&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  HostPtr(const HostPtr&) = delete;
  HostPtr& operator=(const HostPtr&) = delete;
  ~HostPtr() { reset(); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }

 private:
  explicit HostPtr(T* p) : p_(p) {}
  T* p_ = nullptr;
};

template <typename T, typename... Args>
HostPtr<T> MakeHost(Args&&... args) {
  return HostPtr<T>::Adopt(new T(std::forward<Args>(args)...));
}

}  // namespace marlin::testhost
