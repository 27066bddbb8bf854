/*
 * Copies what a processor sees into a ProbeRecord on the stack and hands its address to the sink
 * looked up at construction. Each reporting method returns at once without a sink; otherwise it
 * starts from a zeroed record, fills the fields of its kind and calls the sink synchronously on
 * the caller's thread. The record borrows its sample and method pointers, so a sink must copy what
 * it wants to keep.
 */
#include "tests/testplugin/probe_client.hpp"

#include <dlfcn.h>

#include <algorithm>

namespace marlin::testplugin {

// A symbol that is not found leaves sink_ null. The owner is kept only as a number to tell
// instances apart and is never dereferenced, so a constructor may pass its own this.
probeClient::probeClient(const void* owner)
    : sink_(reinterpret_cast<ProbeSink>(dlsym(RTLD_DEFAULT, kProbeSymbol))),
      owner_(reinterpret_cast<uintptr_t>(owner)) {}

ProbeRecord probeClient::start(ProbeKind kind) const {
  // The braces zero the whole record, so fields a kind does not use read as 0 or null.
  ProbeRecord r{};
  r.kind = kind;
  r.processor = owner_;
  return r;
}

void probeClient::processAudio(framework::process::Context& ctx, const uint32_t (&params)[kProbeParams]) const {
  if (!sink_) return;
  ProbeRecord r = start(ProbeKind::ProcessAudio);
  r.numSamples = ctx.NumSamples();
  r.sampleRate = ctx.SampleRate;
  r.numInputs = ctx.NumInputChannels();
  r.numOutputs = ctx.NumOutputChannels();
  // The counts stay true while the pointers are capped: 10 inputs give numInputs 10 but fill only
  // inputs[0..7], so a reader must cap its loop too.
  for (int i = 0; i < std::min(r.numInputs, kProbeMaxChannels); ++i) r.inputs[i] = ctx.Input[i].data();
  for (int i = 0; i < std::min(r.numOutputs, kProbeMaxChannels); ++i) r.outputs[i] = ctx.Output[i].data();
  r.numInputBuses = r.numOutputBuses = -1;
  if (ctx.Buses) {
    r.numInputBuses = ctx.Buses->NumInputBuses();
    r.numOutputBuses = ctx.Buses->NumOutputBuses();
    for (int i = 0; i < std::min(r.numInputBuses, kProbeMaxBuses); ++i) {
      const auto& ch = ctx.Buses->InputBuses[i].Channels;
      r.inputBuses[i] = {static_cast<int32_t>(ch.size()), ch.empty() ? nullptr : ch[0].data()};
    }
    for (int i = 0; i < std::min(r.numOutputBuses, kProbeMaxBuses); ++i) {
      const auto& ch = ctx.Buses->OutputBuses[i].Channels;
      r.outputBuses[i] = {static_cast<int32_t>(ch.size()), ch.empty() ? nullptr : ch[0].data()};
    }
  }
  const auto& t = ctx.Transport;
  r.transport = {t.IsPlaying,          t.IsRecording,        t.IsCycling,        t.Tempo,
                 t.TimeSigNumerator,   t.TimeSigDenominator, t.ProjectTimeMusic, t.BarPositionMusic,
                 t.CycleStartMusic,    t.CycleEndMusic,      t.ProjectTimeSamples, t.ContinuousTimeSamples,
                 t.SamplesToNextClock, t.HasTempo,           t.HasTimeSignature, t.HasMusicalTime,
                 t.HasBarPosition,     t.HasCycle,           t.HasContinuousTime};
  for (int i = 0; i < kProbeParams; ++i) r.params[i] = ctx.Param(params[i]);
  auto& events = ctx.EventScratch();
  // AppendInputEvents adds to the vector, so events left from an earlier call would otherwise be
  // reported again.
  events.clear();
  ctx.AppendInputEvents(events);
  // Unlike the channel counts, this one is capped: 40 events are reported as 32.
  r.numEvents = static_cast<int32_t>(std::min<size_t>(events.size(), kProbeMaxEvents));
  for (int i = 0; i < r.numEvents; ++i) {
    const auto& e = events[static_cast<size_t>(i)];
    r.events[i] = {static_cast<int32_t>(e.Type), e.Channel, e.Data1, e.Data2, e.Offset};
  }
  sink_(&r);
}

void probeClient::automation(uint32_t id, double value) const {
  if (!sink_) return;
  ProbeRecord r = start(ProbeKind::Automation);
  r.ints[0] = id;
  r.value = value;
  sink_(&r);
}

void probeClient::hostCall(const framework::plugin::HostCall& call) const {
  if (!sink_) return;
  ProbeRecord r = start(ProbeKind::HostCall);
  r.method = call.Method.data();  // a NUL-terminated literal
  for (int i = 0; i < 3; ++i) r.ints[i] = call.Int[static_cast<size_t>(i)];
  r.value = call.Float;
  sink_(&r);
}

void probeClient::note(ProbeKind kind, int64_t a, int64_t b) const {
  if (!sink_) return;
  ProbeRecord r = start(kind);
  r.ints[0] = a;
  r.ints[1] = b;
  sink_(&r);
}

}  // namespace marlin::testplugin
