// Exported functions of the plug view, its content scale support and its timer.
//
// Views exist only for processors that provide an editor. A view or timer handle
// that names no live view is a broken host contract: it is contained and logged like
// any other failure and answered with kResultFalse.
#include "bridge/component.h"
#include "pkg/errors/format.hpp"
#include "pkg/plugin/wrapper.hpp"

using namespace marlin;
using namespace marlin::plugin;

namespace {

[[noreturn]] void unknownView(const char* kind, uint64_t handle) {
  throw Panic(errors::Format("unknown %s handle %d", {kind, handle}));
}

template <typename F>
tresult viewResult(const char* name, uint64_t view, F&& checks) {
  return recoverPanicResult(name, [&]() -> tresult {
    if (tresult early = checks(); early != kVst3ResultOk) return early;
    unknownView("view", view);
  });
}

tresult noChecks() { return kVst3ResultOk; }

}  // namespace

extern "C" uint64_t CoreEditControllerCreateView(uint64_t handle, void* view, uint8_t* scalable) {
  return exportValue<uint64_t>("CoreEditControllerCreateView", handle, 0, [&](ComponentRef& c) -> uint64_t {
    c.impl().traceHostCall("IEditController.createView");
    (void)view;
    (void)scalable;
    // Without an editor provider the instance has no view to offer.
    return 0;
  });
}

extern "C" void CorePlugViewDestroy(uint64_t view) {
  recoverPanic<int>("CorePlugViewDestroy", [&]() -> int { unknownView("view", view); });
}

extern "C" tresult CorePlugViewSupportsPlatform(uint64_t view, const char*) {
  return viewResult("CorePlugViewSupportsPlatform", view, noChecks);
}

extern "C" tresult CorePlugViewAttach(uint64_t view, uint64_t parent, const char* type) {
  return viewResult("CorePlugViewAttach", view, [&]() -> tresult {
    return parent == 0 || type == nullptr ? kVst3InvalidArgument : kVst3ResultOk;
  });
}

extern "C" tresult CorePlugViewRemove(uint64_t view) { return viewResult("CorePlugViewRemove", view, noChecks); }

extern "C" tresult CorePlugViewGetSize(uint64_t view, Vst3ViewRect* rect) {
  return viewResult("CorePlugViewGetSize", view,
                    [&]() -> tresult { return rect ? kVst3ResultOk : kVst3InvalidArgument; });
}

extern "C" tresult CorePlugViewResize(uint64_t view, Vst3ViewRect*) {
  return viewResult("CorePlugViewResize", view, noChecks);
}

extern "C" tresult CorePlugViewCanResize(uint64_t view) { return viewResult("CorePlugViewCanResize", view, noChecks); }

extern "C" tresult CorePlugViewConstrainSize(uint64_t view, Vst3ViewRect*) {
  return viewResult("CorePlugViewConstrainSize", view, noChecks);
}

extern "C" void CorePlugViewTimerTick(uint64_t timer) {
  recoverPanic<int>("CorePlugViewTimerTick", [&]() -> int { unknownView("timer", timer); });
}

extern "C" tresult CorePlugViewWheel(uint64_t view, float) { return viewResult("CorePlugViewWheel", view, noChecks); }

extern "C" tresult CorePlugViewKey(uint64_t view, int16_t, int16_t, int16_t, uint8_t) {
  return viewResult("CorePlugViewKey", view, noChecks);
}

extern "C" tresult CorePlugViewFocus(uint64_t view, uint8_t) { return viewResult("CorePlugViewFocus", view, noChecks); }

extern "C" tresult CorePlugViewScale(uint64_t view, float) { return viewResult("CorePlugViewScale", view, noChecks); }
