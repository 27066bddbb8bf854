// Exported functions of IComponent.
#include <cstring>

#include "bridge/component.h"
#include "pkg/plugin/helpers.hpp"
#include "pkg/plugin/wrapper.hpp"

using namespace marlin;
using namespace marlin::plugin;

extern "C" tresult CoreComponentInitialize(uint64_t handle, void* context) {
  // Unlike other result-code functions, a contained failure here answers kResultOk:
  // it is logged, and the host keeps an instance it can still drive and release.
  return recoverPanic<tresult>("CoreComponentInitialize", [&]() -> tresult {
    ComponentRef ref = getComponent(handle);
    if (!ref) return kVst3ResultFalse;
    return resultOf(ref.impl().Initialize(context));
  });
}

extern "C" tresult CoreComponentTerminate(uint64_t handle) {
  return exportResult("CoreComponentTerminate", handle,
                      [&](ComponentRef& c) { return resultOf(c.impl().Terminate()); });
}

extern "C" tresult CoreComponentSetIoMode(uint64_t handle, int32_t mode) {
  return exportResult("CoreComponentSetIoMode", handle,
                      [&](ComponentRef& c) { return resultOf(c.impl().SetIOMode(mode)); });
}

extern "C" int32_t CoreComponentGetBusCount(uint64_t handle, int32_t type, int32_t dir) {
  return exportValue<int32_t>("CoreComponentGetBusCount", handle, 0,
                              [&](ComponentRef& c) { return c.impl().GetBusCount(type, dir); });
}

extern "C" tresult CoreComponentGetBusInfo(uint64_t handle, int32_t type, int32_t dir, int32_t index,
                                           Vst3BusInfo* bus) {
  return exportResult("CoreComponentGetBusInfo", handle, [&](ComponentRef& c) -> tresult {
    auto res = c.impl().GetBusInfo(type, dir, index);
    if (res.err) return kVst3ResultFalse;
    Vst3BusInfo* out = Require(bus, "bus info");
    out->mediaType = res.value.MediaType;
    out->direction = res.value.Direction;
    out->channelCount = res.value.ChannelCount;
    copyStringToTChar(res.value.Name, out->name);
    out->busType = res.value.BusType;
    out->flags = res.value.Flags;
    return kVst3ResultOk;
  });
}

extern "C" tresult CoreComponentActivateBus(uint64_t handle, int32_t type, int32_t dir, int32_t index,
                                            int32_t state) {
  return exportResult("CoreComponentActivateBus", handle, [&](ComponentRef& c) {
    return resultOf(c.impl().ActivateBus(type, dir, index, state != 0));
  });
}

extern "C" tresult CoreComponentSetActive(uint64_t handle, int32_t state) {
  return exportResult("CoreComponentSetActive", handle,
                      [&](ComponentRef& c) { return resultOf(c.impl().SetActive(state != 0)); });
}

extern "C" tresult CoreComponentSetState(uint64_t handle, void* stream) {
  return exportResult("CoreComponentSetState", handle, [&](ComponentRef& c) -> tresult {
    if (!stream) return kVst3ResultFalse;
    return resultOf(c.impl().SetState(stream));
  });
}

extern "C" tresult CoreComponentGetState(uint64_t handle, void* stream) {
  return exportResult("CoreComponentGetState", handle, [&](ComponentRef& c) -> tresult {
    if (!stream) return kVst3ResultFalse;
    return resultOf(c.impl().GetState(stream));
  });
}
