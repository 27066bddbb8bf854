// The core side of one plug view: the editor a processor made for it, the size the
// host last accepted, where the attachment stands and which timers run. The host
// reaches a record through its view handle; a running timer reaches its tick
// function through a tick handle. Both kinds share one process-wide table.
//
// Everything here runs on the host's UI thread and takes no lock of its own; only
// the handle table is safe for concurrent use.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <variant>

#include "bridge/view.h"
#include "pkg/errors/errors.hpp"
#include "pkg/plugin/editor_parameters.hpp"
#include "pkg/plugin/wrapper.hpp"
#include "vst3/vst3.h"

namespace marlin::plugin {

enum class editorAttachment : uint8_t {
  editorDetached = 0,
  editorAttaching = 1,  // the editor's Attach runs; timers may start
  editorAttached = 2,   // input, focus and timers are delivered
  editorRemoving = 3,   // the editor's Remove runs
};

struct editorTimer {
  std::function<void()> stop;  // ends the timer in the host and forgets its tick handle
};

class editorViewBridge : public std::enable_shared_from_this<editorViewBridge> {
 public:
  // Asks the instance's plug-in class for an editor with a context bound to this
  // record; null when it offers none or its initial size is empty.
  static std::shared_ptr<editorViewBridge> create(ComponentRef component, framework::plugin::Plugin& plugin);
  ~editorViewBridge();

  // The host's attached: false when already attached, when the platform is refused
  // or when the editor fails (its timers are stopped then).
  bool attach(EditorPlatform platform, uintptr_t parent);
  // The host's removed: false unless attached. Stops the timers before the editor's
  // Remove runs.
  bool remove();
  // The C view is going: remove what is still attached and stop every timer.
  void destroy();

  // EditorContext: asks the host for the current origin with the given size.
  errors::Error requestResize(EditorSize size);
  // EditorContext: a repeating tick on the host's run loop.
  std::pair<EditorTimerStop, errors::Error> startTimer(std::chrono::nanoseconds interval, std::function<void()> tick);
  void stopTimers();

  std::unique_ptr<EditorView> view;
  ComponentRef component;  // keeps the instance record alive for the editor's parameter access
  PlugView* native = nullptr;
  Vst3ViewRect rect{};
  editorAttachment attachment = editorAttachment::editorDetached;
  std::unique_ptr<std::map<uint64_t, editorTimer>> timers;  // by tick handle; made on first use
};

// A running timer's tick. It keeps only a weak link to its view; the tick export
// holds the view for the length of one tick, so an editor cannot be freed under
// its own tick.
struct viewTick {
  std::function<void()> tick;
  std::weak_ptr<editorViewBridge> view;
};

// Maps nonzero handles to view records and ticks. A handle stays valid until it is
// deleted and is never issued twice. Look-ups hand out shared ownership, so what a
// call found lives until the call ends even when its handle is deleted meanwhile.
class viewHandleTable {
 public:
  uint64_t add(std::shared_ptr<editorViewBridge> view);
  uint64_t add(std::shared_ptr<viewTick> tick);
  // Null when the handle names nothing or something of the other kind.
  std::shared_ptr<editorViewBridge> view(uint64_t handle);
  std::shared_ptr<viewTick> tick(uint64_t handle);
  void remove(uint64_t handle);

 private:
  using entry = std::variant<std::shared_ptr<editorViewBridge>, std::shared_ptr<viewTick>>;
  uint64_t insert(entry e);
  template <typename T>
  std::shared_ptr<T> find(uint64_t handle);

  std::mutex mu_;
  uint64_t next_ = 1;
  // An empty std::map holds no heap memory: unloading the module leaks nothing.
  std::map<uint64_t, entry> entries_;
};

// The one table of the process. It lives in static storage and is never destroyed:
// a host may call the view exports from its own exit handlers, after this module's
// static destructors ran.
viewHandleTable& viewHandles();

}  // namespace marlin::plugin
