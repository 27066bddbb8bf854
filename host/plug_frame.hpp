// The host's IPlugFrame for an editor view, also offering the host's IRunLoop the
// way Linux hosts do. It records resize requests and timer registrations, holds a
// reference on each registered timer handler until it is unregistered, and lets
// the test fire the timers in place of a real event loop.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/host_object.hpp"
#include "vst3/vst3.h"

namespace marlin::testhost {

struct FrameCall {
  std::string method;  // "addRef", "release", "queryInterface", "resizeView", "registerTimer",
                       // "unregisterTimer", "registerEventHandler", "unregisterEventHandler"
  void* object = nullptr;  // resizeView: the view; timers and event handlers: the handler
  Vst3ViewRect rect{};     // resizeView: the requested size
  uint64_t interval = 0;   // registerTimer: milliseconds; registerEventHandler: the descriptor
  tresult result = kVst3ResultOk;
  std::string text{};      // queryInterface: the IID as hex
};

class HostPlugFrame : public HostObject {
 public:
  explicit HostPlugFrame(bool offerRunLoop = true);
  ~HostPlugFrame() override;

  Vst3IPlugFrame* Frame() { return reinterpret_cast<Vst3IPlugFrame*>(&frame_); }
  Vst3IRunLoop* RunLoop() { return reinterpret_cast<Vst3IRunLoop*>(&runLoop_); }

  // What resizeView answers; kResultOk by default.
  void SetResizeResult(tresult r) { resizeResult_ = r; }
  // Whether resizeView calls the view's onSize with the new size before answering,
  // as hosts do when they accept the size; on by default.
  void SetResizeCallsOnSize(bool on) { resizeCallsOnSize_ = on; }
  // Runs inside resizeView once the call is logged, before onSize: where a host may
  // drop its view or its frame.
  void SetDuringResize(std::function<void(Vst3IPlugView*)> f) { duringResize_ = std::move(f); }
  // What registerTimer answers for a handler; kResultOk by default. A refused
  // handler is not kept.
  void SetRegisterTimerResult(tresult r) { registerTimerResult_ = r; }

  std::vector<FrameCall> Calls() const;
  std::vector<std::string> Methods() const;
  void ClearLog();

  // The handlers registered now, in registration order.
  std::vector<Vst3ITimerHandler*> Timers() const;
  // Calls onTimer once on every handler registered when it starts.
  void FireTimers();

 private:
  static const Vst3IPlugFrameVtbl frameVtbl;
  static const Vst3IRunLoopVtbl runLoopVtbl;

  static tresult queryInterface(void* self, const char* iid, void** obj);
  static uint32_t addRef(void* self);
  static uint32_t release(void* self);
  static tresult resizeView(void* self, Vst3IPlugView* view, Vst3ViewRect* newSize);
  static tresult registerEventHandler(void* self, Vst3IEventHandler* handler, FileDescriptor fd);
  static tresult unregisterEventHandler(void* self, Vst3IEventHandler* handler);
  static tresult registerTimer(void* self, Vst3ITimerHandler* handler, TimerInterval milliseconds);
  static tresult unregisterTimer(void* self, Vst3ITimerHandler* handler);

  void record(FrameCall call);

  struct timer {
    Vst3ITimerHandler* handler;
    uint64_t interval;
  };

  Face<HostPlugFrame> frame_;
  Face<HostPlugFrame> runLoop_;
  bool offerRunLoop_;
  tresult resizeResult_ = kVst3ResultOk;
  bool resizeCallsOnSize_ = true;
  std::function<void(Vst3IPlugView*)> duringResize_;
  tresult registerTimerResult_ = kVst3ResultOk;
  mutable std::mutex mu_;
  std::vector<FrameCall> calls_;
  std::vector<timer> timers_;
};

}  // namespace marlin::testhost
