/*
 * Plays the host side of an editor view: it answers resize requests, holds timer handlers and logs
 * what the plug-in calls. Calls arrive through static functions in two method tables, frame and
 * run loop; both recover the same HostPlugFrame from self, so they share one count, log and timer
 * list. mu_ guards the log and the timers and is not recursive, so record must be called without
 * it held. Timers run only when FireTimers is called.
 */
#include "host/plug_frame.hpp"

#include <algorithm>

#include "host/factory.hpp"
#include "host/ref.hpp"

namespace marlin::testhost {

const Vst3IPlugFrameVtbl HostPlugFrame::frameVtbl = {
    &HostPlugFrame::queryInterface,
    &HostPlugFrame::addRef,
    &HostPlugFrame::release,
    &HostPlugFrame::resizeView,
};

// The first three slots are the frame's own functions, so a query or count through the run loop
// acts on the whole object.
const Vst3IRunLoopVtbl HostPlugFrame::runLoopVtbl = {
    &HostPlugFrame::queryInterface,         &HostPlugFrame::addRef,
    &HostPlugFrame::release,                &HostPlugFrame::registerEventHandler,
    &HostPlugFrame::unregisterEventHandler, &HostPlugFrame::registerTimer,
    &HostPlugFrame::unregisterTimer,
};

HostPlugFrame::HostPlugFrame(bool offerRunLoop)
    : frame_{&frameVtbl, this}, runLoop_{&runLoopVtbl, this}, offerRunLoop_(offerRunLoop) {}

HostPlugFrame::~HostPlugFrame() {
  // A view that never unregistered its timers: give their references back.
  for (auto& t : timers_) testhost::Release(t.handler);
}

tresult HostPlugFrame::queryInterface(void* self, const char* iid, void** obj) {
  auto* f = Face<HostPlugFrame>::Of(self);
  f->record({"queryInterface", nullptr, {}, 0, kVst3ResultOk, Hex(iid)});
  // FUnknown answers with the frame face even when asked through the run loop, so both faces give
  // one identity pointer.
  if (vst3_iid_equal(iid, Vst3IID_FUnknown) || vst3_iid_equal(iid, Vst3IID_IPlugFrame)) {
    *obj = &f->frame_;
  } else if (f->offerRunLoop_ && vst3_iid_equal(iid, Vst3IID_IRunLoop)) {
    *obj = &f->runLoop_;
  } else {
    *obj = nullptr;
    return kVst3NoInterface;
  }
  f->AddRef();
  return kVst3ResultOk;
}

uint32_t HostPlugFrame::addRef(void* self) {
  auto* f = Face<HostPlugFrame>::Of(self);
  f->record({"addRef"});
  return f->AddRef();
}

uint32_t HostPlugFrame::release(void* self) {
  auto* f = Face<HostPlugFrame>::Of(self);
  // Logged before the count drops, while the caller's reference still keeps the object alive.
  f->record({"release"});
  return f->Release();
}

tresult HostPlugFrame::resizeView(void* self, Vst3IPlugView* view, Vst3ViewRect* newSize) {
  auto* f = Face<HostPlugFrame>::Of(self);
  FrameCall call{"resizeView", view};
  if (newSize) call.rect = *newSize;
  // Settled before the hook runs, so the logged answer and the returned one agree even if the hook
  // calls SetResizeResult.
  call.result = (view && newSize) ? f->resizeResult_ : kVst3InvalidArgument;
  f->record(call);
  if (f->duringResize_) f->duringResize_(view);
  if (call.result == kVst3ResultOk && f->resizeCallsOnSize_) {
    Vst3ViewRect rect = *newSize;
    view->vtbl->onSize(view, &rect);
  }
  return call.result;
}

tresult HostPlugFrame::registerEventHandler(void* self, Vst3IEventHandler* handler, FileDescriptor fd) {
  // Only logged: the handler is neither stored nor counted, and no descriptor is watched.
  Face<HostPlugFrame>::Of(self)->record(
      {"registerEventHandler", handler, {}, static_cast<uint64_t>(fd), kVst3ResultOk});
  return kVst3ResultOk;
}

tresult HostPlugFrame::unregisterEventHandler(void* self, Vst3IEventHandler* handler) {
  Face<HostPlugFrame>::Of(self)->record({"unregisterEventHandler", handler});
  return kVst3ResultOk;
}

tresult HostPlugFrame::registerTimer(void* self, Vst3ITimerHandler* handler, TimerInterval milliseconds) {
  auto* f = Face<HostPlugFrame>::Of(self);
  FrameCall call{"registerTimer", handler, {}, milliseconds};
  if (!handler) {
    call.result = kVst3InvalidArgument;
  } else if (f->registerTimerResult_ != kVst3ResultOk) {
    call.result = f->registerTimerResult_;
  } else {
    // Counted before it is listed, so each entry in timers_ owns one reference. Registering a
    // handler twice makes two entries and two references.
    testhost::AddRef(handler);
    std::lock_guard lock(f->mu_);
    f->timers_.push_back({handler, milliseconds});
  }
  f->record(call);
  return call.result;
}

tresult HostPlugFrame::unregisterTimer(void* self, Vst3ITimerHandler* handler) {
  auto* f = Face<HostPlugFrame>::Of(self);
  FrameCall call{"unregisterTimer", handler};
  bool found = false;
  {
    std::lock_guard lock(f->mu_);
    // Finds the first match only; a handler registered twice stays registered until a second call.
    auto it = std::find_if(f->timers_.begin(), f->timers_.end(), [&](const timer& t) { return t.handler == handler; });
    if (it != f->timers_.end()) {
      f->timers_.erase(it);
      found = true;
    }
  }
  if (found) {
    // Released after the lock is dropped, since a last release can run plug-in code that calls
    // back into the frame and needs mu_.
    testhost::Release(handler);
  } else {
    call.result = kVst3ResultFalse;
  }
  f->record(call);
  return call.result;
}

void HostPlugFrame::record(FrameCall call) {
  std::lock_guard lock(mu_);
  calls_.push_back(std::move(call));
}

std::vector<FrameCall> HostPlugFrame::Calls() const {
  std::lock_guard lock(mu_);
  return calls_;
}

std::vector<std::string> HostPlugFrame::Methods() const {
  std::vector<std::string> out;
  for (const auto& c : Calls()) out.push_back(c.method);
  return out;
}

void HostPlugFrame::ClearLog() {
  std::lock_guard lock(mu_);
  calls_.clear();
}

std::vector<Vst3ITimerHandler*> HostPlugFrame::Timers() const {
  std::lock_guard lock(mu_);
  std::vector<Vst3ITimerHandler*> out;
  for (const auto& t : timers_) out.push_back(t.handler);
  return out;
}

void HostPlugFrame::FireTimers() {
  // Each handler is kept alive by a reference of the tick's own, since onTimer may
  // unregister it or another one; a handler unregistered meanwhile is skipped.
  std::vector<Vst3ITimerHandler*> handlers;
  {
    std::lock_guard lock(mu_);
    for (const auto& t : timers_) {
      // Counted under the lock, so an unregister on another thread cannot free the handler between
      // the copy and the count.
      testhost::AddRef(t.handler);
      handlers.push_back(t.handler);
    }
  }
  for (auto* h : handlers) {
    bool registered;
    {
      std::lock_guard lock(mu_);
      registered = std::any_of(timers_.begin(), timers_.end(), [&](const timer& t) { return t.handler == h; });
    }
    // Runs without the lock, so onTimer can register or unregister. With A and B listed, A
    // removing B makes B's check false: B is skipped, yet its tick reference is still released. A
    // handler added meanwhile waits for the next tick.
    if (registered) h->vtbl->onTimer(h);
    testhost::Release(h);
  }
}

}  // namespace marlin::testhost
