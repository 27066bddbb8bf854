// Exported functions of IMidiMapping.
#include "bridge/component.h"
#include "pkg/plugin/wrapper.hpp"

using namespace marlin;
using namespace marlin::plugin;

// Tells the host whether an instance maps MIDI controllers to parameters, as 1 or 0, and looks up
// the parameter ID assigned to one controller on a given bus and channel.
extern "C" int32_t CoreHasMIDIControllerMapping(uint64_t handle) {
  return exportValue<int32_t>("CoreHasMIDIControllerMapping", handle, 0,
                              [&](ComponentRef& c) { return c.impl().HasMIDIControllerMapping() ? 1 : 0; });
}

extern "C" tresult CoreGetMIDIControllerAssignment(uint64_t handle, int32_t busIndex, int16_t channel,
                                                   int16_t controller, uint32_t* id) {
  return recoverPanicResult("CoreGetMIDIControllerAssignment", [&]() -> tresult {
    // Checked before the lookup, since the ID is the call's only output; on later errors *id stays
    // unwritten.
    if (!id) return kVst3ResultFalse;
    ComponentRef c = getComponent(handle);
    if (!c) return kVst3ResultFalse;
    auto res = c.impl().GetMIDIControllerAssignment(busIndex, channel, controller);
    if (res.err) return kVst3ResultFalse;
    *id = res.value;
    return kVst3ResultOk;
  });
}
