// The exported call layer's shared pieces: the per-instance record, the lock-free
// handle registry, and the lookup every exported function starts with.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/plugin/info.hpp"
#include "pkg/plugin/component.hpp"
#include "pkg/plugin/panic.hpp"

namespace marlin::plugin {

struct componentWrapper {
  std::unique_ptr<componentImpl> component;
  // The class the instance was made from, which makes its editor; null for a record
  // made without the factory.
  std::shared_ptr<framework::plugin::Plugin> plugin;
  void* handle = nullptr;  // the bridge's Component record
  uint64_t id = 0;
  void* componentHandler = nullptr;  // the host's IComponentHandler, one reference held
  std::shared_mutex handlerMu;

  // Holders: the registry while registered, plus each call in flight.
  std::atomic<int64_t> refs{1};

  void setComponentHandler(void* handler);
  void releaseComponentHandler();
  void* retainComponentHandler();
  void notifyParamBeginEdit(uint32_t id);
  void notifyParamPerformEdit(uint32_t id, double value);
  void notifyParamEndEdit(uint32_t id);
  void notifyLatencyChanged();
  // restartComponent(kParamValuesChanged); the host's UI thread only.
  void notifyParamValuesChanged();
  errors::Error markEditorDirty();
};

// Shared ownership of a looked-up record for the length of one exported call, so a
// concurrent final release cannot free it underneath.
class ComponentRef {
 public:
  ComponentRef() = default;
  explicit ComponentRef(componentWrapper* w) : w_(w) {}
  ComponentRef(ComponentRef&& o) noexcept : w_(o.w_) { o.w_ = nullptr; }
  ComponentRef& operator=(ComponentRef&& o) noexcept;
  ComponentRef(const ComponentRef&) = delete;
  ComponentRef& operator=(const ComponentRef&) = delete;
  ~ComponentRef() { reset(); }

  explicit operator bool() const { return w_ != nullptr; }
  componentWrapper* operator->() const { return w_; }
  componentWrapper& operator*() const { return *w_; }
  componentImpl& impl() const { return *w_->component; }
  void reset();

 private:
  componentWrapper* w_ = nullptr;
};

// Registers the record (taking over the registry's reference) and returns its handle.
uint64_t registerComponent(componentWrapper* record);
// Removes the record from the table; the caller receives the registry's reference.
ComponentRef unregisterComponent(uint64_t handle);
// Lock-free, allocation-free lookup; empty for 0, unknown or released handles.
ComponentRef getComponent(uint64_t handle);

// Drops a reference taken on a record; the last one frees it.
void releaseWrapper(componentWrapper* record);

// The shape of every exported function: containment under the function's own name,
// the lookup, then the operation. A handle that names no instance answers
// kResultFalse (result-code functions) or the stated fallback (value functions).
template <typename F>
int32_t exportResult(const char* name, uint64_t handle, F&& op) noexcept {
  return recoverPanicResult(name, [&]() -> int32_t {
    ComponentRef ref = getComponent(handle);
    if (!ref) return 1;
    return op(ref);
  });
}

template <typename T, typename F>
T exportValue(const char* name, uint64_t handle, T notFound, F&& op) noexcept {
  return recoverPanic<T>(name, [&]() -> T {
    ComponentRef ref = getComponent(handle);
    if (!ref) return notFound;
    return op(ref);
  });
}

// The component state written to / read from a host IBStream (null stream: kResultFalse).
int32_t writeComponentState(componentImpl& c, void* stream);
int32_t readComponentState(componentWrapper& w, void* stream);
// The editor state of a processor that keeps one, to / from a host IBStream.
int32_t writeEditorState(framework::plugin::EditorStateProvider& p, void* stream);
int32_t readEditorState(framework::plugin::EditorStateProvider& p, void* stream);

// An operation's error as the host's result code.
inline int32_t resultOf(const errors::Error& err) { return err ? 1 : 0; }

}  // namespace marlin::plugin
