// Exported functions of IComponent.
#include <cstring>

#include "bridge/component.h"
#include "pkg/framework/state/io.hpp"
#include "pkg/plugin/helpers.hpp"
#include "pkg/vst3/stream.hpp"
#include "pkg/plugin/wrapper.hpp"

using namespace marlin;
using namespace marlin::plugin;

// Carries the host's component calls, covering lifecycle, buses and saved state, to the instance
// behind a handle. It also defines the stream helpers for component state and editor state, which
// the edit controller's exports share. Saving collects the complete state in memory before writing
// it to the host's stream, and loading reads the complete stream before applying it. Loading
// component state works on the whole record rather than just the component, because a changed
// latency has to be reported through the host's handler kept there.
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
  // The fallback of 0 makes an unknown handle look like an instance without buses.
  return exportValue<int32_t>("CoreComponentGetBusCount", handle, 0,
                              [&](ComponentRef& c) { return c.impl().GetBusCount(type, dir); });
}

extern "C" tresult CoreComponentGetBusInfo(uint64_t handle, int32_t type, int32_t dir, int32_t index,
                                           Vst3BusInfo* bus) {
  return exportResult("CoreComponentGetBusInfo", handle, [&](ComponentRef& c) -> tresult {
    auto res = c.impl().GetBusInfo(type, dir, index);
    // An error returns before any field of bus is written.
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
    // Any nonzero state means activate, so 1 and -1 act alike.
    return resultOf(c.impl().ActivateBus(type, dir, index, state != 0));
  });
}

extern "C" tresult CoreComponentSetActive(uint64_t handle, int32_t state) {
  return exportResult("CoreComponentSetActive", handle,
                      [&](ComponentRef& c) { return resultOf(c.impl().SetActive(state != 0)); });
}

namespace marlin::plugin {

int32_t writeComponentState(componentImpl& c, void* stream) {
  // The state is produced before the stream is wrapped, so an error here means nothing has been
  // written to the host.
  auto state = c.GetState();
  if (state.err) return kVst3ResultFalse;
  auto host = vst3::NewStreamWrapper(stream);
  if (!host) return kVst3ResultFalse;
  auto written = host->Write(state.value);
  // A short write counts as a failure even without an error: if the state has 100 bytes and the
  // stream takes 60, the answer is kVst3ResultFalse.
  return written.err || written.value != static_cast<int32_t>(state.value.size()) ? kVst3ResultFalse
                                                                                   : kVst3ResultOk;
}

int32_t readComponentState(componentWrapper& w, void* stream) {
  auto host = vst3::NewStreamWrapper(stream);
  if (!host) return kVst3ResultFalse;
  // Everything is read before SetState runs, so a failed read leaves the component's state
  // untouched.
  auto bytes = host->ReadAll();
  if (bytes.err) return kVst3ResultFalse;
  componentImpl& c = *w.component;
  auto* latency = framework::plugin::As<framework::plugin::LatencyChangeProcessor>(&c.Processor());
  // The old latency must be sampled before SetState, which may change it. Going from 0 to 64
  // samples notifies the host, while 64 to 64 stays silent. A processor without
  // LatencyChangeProcessor skips the comparison.
  int32_t before = latency ? c.Processor().GetLatencySamples() : 0;
  if (c.SetState(bytes.value)) return kVst3ResultFalse;
  if (latency && c.Processor().GetLatencySamples() != before) w.notifyLatencyChanged();
  return kVst3ResultOk;
}

int32_t writeEditorState(framework::plugin::EditorStateProvider& p, void* stream) {
  auto host = vst3::NewStreamWrapper(stream);
  if (!host) return kVst3ResultFalse;
  framework::state::BufferWriter out;
  // The editor saves into a local buffer, so a failure here leaves the host's stream unwritten.
  if (p.SaveEditorState(out)) return kVst3ResultFalse;
  auto written = host->Write(out.Bytes());
  return written.err || written.value != static_cast<int32_t>(out.Bytes().size()) ? kVst3ResultFalse
                                                                                   : kVst3ResultOk;
}

int32_t readEditorState(framework::plugin::EditorStateProvider& p, void* stream) {
  auto host = vst3::NewStreamWrapper(stream);
  if (!host) return kVst3ResultFalse;
  auto bytes = host->ReadAll();
  if (bytes.err) return kVst3ResultFalse;
  framework::state::BytesReader in(bytes.value);
  // The returned error tests true on failure, hence kVst3ResultFalse in the first branch.
  return p.LoadEditorState(in) ? kVst3ResultFalse : kVst3ResultOk;
}

}  // namespace marlin::plugin

extern "C" tresult CoreComponentSetState(uint64_t handle, void* stream) {
  return exportResult("CoreComponentSetState", handle,
                      [&](ComponentRef& c) { return readComponentState(*c, stream); });
}

extern "C" tresult CoreComponentGetState(uint64_t handle, void* stream) {
  return exportResult("CoreComponentGetState", handle,
                      [&](ComponentRef& c) { return writeComponentState(c.impl(), stream); });
}
