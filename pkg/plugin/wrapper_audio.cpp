// Exported functions of IAudioProcessor.
#include <vector>

#include "bridge/component.h"
#include "pkg/plugin/wrapper.hpp"

using namespace marlin;
using namespace marlin::plugin;

// Forwards the host's audio processor calls to the component instance that a handle names. A call
// takes a ComponentRef from the registry and holds it until the operation ends, so a concurrent
// final release cannot free the record in the middle of a block. Errors from the component
// collapse to kVst3ResultFalse through resultOf, while the latency and tail queries answer 0 when
// the handle names no instance.
extern "C" tresult CoreAudioSetBusArrangements(uint64_t handle, uint64_t* inputs, int32_t numIns,
                                               uint64_t* outputs, int32_t numOuts) {
  return recoverPanicResult("CoreAudioSetBusArrangements", [&]() -> tresult {
    // Counts are checked before the pointer arithmetic below, because a negative count would give
    // the vectors an end before their beginning.
    if (numIns < 0 || numOuts < 0) return kVst3ResultFalse;
    // A null array is accepted only with a count of 0, which yields an empty vector.
    if ((numIns > 0 && !inputs) || (numOuts > 0 && !outputs)) return kVst3ResultFalse;
    ComponentRef c = getComponent(handle);
    if (!c) return kVst3ResultFalse;
    std::vector<uint64_t> in(inputs, inputs + numIns);
    std::vector<uint64_t> out(outputs, outputs + numOuts);
    return resultOf(c.impl().SetBusArrangements(in, out));
  });
}

extern "C" tresult CoreAudioGetBusArrangement(uint64_t handle, int32_t dir, int32_t index, uint64_t* arr) {
  return exportResult("CoreAudioGetBusArrangement", handle, [&](ComponentRef& c) -> tresult {
    auto res = c.impl().GetBusArrangement(dir, index);
    // On an error the function leaves before touching arr, so the host's value stays as it was.
    if (res.err) return kVst3ResultFalse;
    *Require(arr, "speaker arrangement") = res.value;
    return kVst3ResultOk;
  });
}

extern "C" tresult CoreAudioCanProcessSampleSize(uint64_t handle, int32_t symbolicSampleSize) {
  return exportResult("CoreAudioCanProcessSampleSize", handle, [&](ComponentRef& c) {
    return resultOf(c.impl().CanProcessSampleSize(symbolicSampleSize));
  });
}

extern "C" uint32_t CoreAudioGetLatencySamples(uint64_t handle) {
  return exportValue<uint32_t>("CoreAudioGetLatencySamples", handle, 0,
                               [&](ComponentRef& c) { return c.impl().GetLatencySamples(); });
}

extern "C" uint32_t CoreAudioGetTailSamples(uint64_t handle) {
  return exportValue<uint32_t>("CoreAudioGetTailSamples", handle, 0,
                               [&](ComponentRef& c) { return c.impl().GetTailSamples(); });
}

extern "C" tresult CoreAudioSetupProcessing(uint64_t handle, Vst3ProcessSetup* setup) {
  return exportResult("CoreAudioSetupProcessing", handle, [&](ComponentRef& c) -> tresult {
    const Vst3ProcessSetup* host = Require(setup, "process setup");
    // The component receives the address of this local, which is valid only until the call
    // returns.
    ProcessSetup copy;
    copy.ProcessMode = host->processMode;
    copy.SymbolicSampleSize = host->symbolicSampleSize;
    copy.MaxSamplesPerBlock = host->maxSamplesPerBlock;
    copy.SampleRate = host->sampleRate;
    return resultOf(c.impl().SetupProcessing(&copy));
  });
}

extern "C" tresult CoreAudioSetProcessing(uint64_t handle, int32_t state) {
  return exportResult("CoreAudioSetProcessing", handle,
                      [&](ComponentRef& c) { return resultOf(c.impl().SetProcessing(state != 0)); });
}

extern "C" tresult CoreAudioProcess(uint64_t handle, Vst3ProcessData* data) {
  // A contained failure answers kResultOk: one failed block must not make the host
  // drop the instance from its audio graph.
  return recoverPanic<tresult>("CoreAudioProcess", [&]() -> tresult {
    ComponentRef c = getComponent(handle);
    // An unknown handle or an error returned by Process still answers kVst3ResultFalse; only a
    // contained failure takes the kResultOk path.
    if (!c) return kVst3ResultFalse;
    return resultOf(c.impl().Process(data));
  });
}
