// Processing setup and the process call: the checks, the transport copy, the
// mapping of host buffers onto channel views and the collection of note events and
// parameter changes. The framework's driver renders the block from there.
#include <algorithm>
#include <bit>
#include <utility>

#include "bridge/bridge.h"
#include "pkg/errors/format.hpp"
#include "pkg/framework/param/parameter.hpp"
#include "pkg/plugin/component.hpp"
#include "pkg/plugin/midi_input.hpp"
#include "pkg/plugin/midi_output.hpp"
#include "pkg/plugin/process_resources.hpp"
#include "pkg/vst3/errors.hpp"

namespace marlin::plugin {

using framework::plugin::As;
namespace process = framework::process;
namespace bus = framework::bus;

namespace {

// Made once, so that even a refused process call allocates nothing.
const errors::Error& errNilProcessSetup = errors::Fixed("setup processing: nil process setup");
const errors::Error& errNilProcessData = errors::Fixed("process: nil process data");
const errors::Error& errNotSetUp = errors::Fixed("process: processing not set up");
const errors::Error& errSampleSize = errors::Fixed("process: host requested an unsupported sample size");

void copyTransport(process::TransportInfo& t, const Vst3ProcessContext* host) {
  t = {};
  if (!host) return;
  const uint32_t state = host->state;
  auto has = [state](uint32_t bit) { return (state & bit) != 0; };
  t.IsPlaying = has(kVst3Playing);
  t.IsRecording = has(kVst3Recording);
  t.IsCycling = has(kVst3CycleActive);
  if ((t.HasTempo = has(kVst3TempoValid))) t.Tempo = host->tempo;
  if ((t.HasTimeSignature = has(kVst3TimeSigValid))) {
    t.TimeSigNumerator = host->timeSigNumerator;
    t.TimeSigDenominator = host->timeSigDenominator;
  }
  if ((t.HasMusicalTime = has(kVst3ProjectTimeMusicValid))) t.ProjectTimeMusic = host->projectTimeMusic;
  if ((t.HasBarPosition = has(kVst3BarPositionValid))) t.BarPositionMusic = host->barPositionMusic;
  if ((t.HasCycle = has(kVst3CycleValid))) {
    t.CycleStartMusic = host->cycleStartMusic;
    t.CycleEndMusic = host->cycleEndMusic;
  }
  t.ProjectTimeSamples = host->projectTimeSamples;
  if ((t.HasContinuousTime = has(kVst3ContTimeValid))) t.ContinuousTimeSamples = host->continousTimeSamples;
  if (has(kVst3ClockValid)) t.SamplesToNextClock = host->samplesToNextClock;
}

// The i-th host bus belongs to the i-th bus view; host buses beyond the
// configuration's are ignored.
void mapBuses(process::Context& ctx, bus::Direction dir, const Vst3AudioBusBuffers* host, int32_t count) {
  if (!ctx.Buses || count <= 0 || !host) return;
  auto views = ctx.Buses->BlockBuses(dir);
  const size_t n = std::min(static_cast<size_t>(count), views.size());
  for (size_t i = 0; i < n; ++i) {
    const auto& info = views[i].BusInfo;
    if (!info.Active() || info.ChannelCount != host[i].numChannels) continue;
    if (!host[i].channelBuffers32) continue;
    ctx.MapBusChannels(dir, i, host[i].channelBuffers32, info.ChannelCount);
  }
}

void collectParameterChanges(processResources& r, void* changes) {
  if (!changes) return;
  const int32_t queues = parameterChanges_getParameterCount(changes);
  for (int32_t q = 0; q < queues; ++q) {
    void* queue = parameterChanges_getParameterData(changes, q);
    if (!queue) continue;
    const uint32_t id = paramValueQueue_getParameterId(queue);
    const int32_t points = paramValueQueue_getPointCount(queue);
    for (int32_t i = 0; i < points; ++i) {
      if (paramValueQueue_getPoint(queue, i, &r.cSampleOffset, &r.cValue) != kVst3ResultOk) continue;
      r.ctx.AddParameterChange({id, r.cValue, r.cSampleOffset});
    }
  }
}

// Hosts keep their own copy of every parameter. A program the block applied is
// reported to them as output changes (the program and each control it changed) at
// the offset where it took effect, clamped into the block, so that their copy
// follows; a host that passes no output list hears of it later, from the UI thread.
void reportProgram(const framework::plugin::Driver& driver, void* output, int32_t offset, int32_t numSamples) {
  if (!output) return;
  const int32_t at = std::clamp(offset, 0, std::max(numSamples - 1, 0));
  driver.ForEachChangedByProgram([&](uint32_t id, double value) {
    int32_t queueIndex = 0;
    void* queue = parameterChanges_addParameterData(output, id, &queueIndex);
    if (!queue) return;
    int32_t pointIndex = 0;
    paramValueQueue_addPoint(queue, at, value, &pointIndex);
  });
}

// What the VST3 process call adds to the driver's block run: note events in and out
// per chunk, the host-call trace of every change, and the report of a program.
struct vst3BlockHooks {
  const componentImpl& c;
  const framework::plugin::Driver& driver;
  processResources& r;
  const Vst3ProcessData& data;

  void BeforeChunk(int32_t start, int32_t end) { publishInputEvents(r, start, end); }
  void AfterChunk(int32_t start) { sendOutputNotes(r, data.outputEvents, start); }
  void BeforeChanges(std::span<const process::ParameterChange> group) {
    for (const auto& ch : group) {
      c.traceHostCall("IAudioProcessor.process.parameter", ch.ParamID, ch.SampleOffset, 0, ch.Value);
    }
  }
  void ProgramApplied(int32_t offset) {
    reportProgram(driver, data.outputParameterChanges, offset, r.ctx.NumSamples());
  }
};

}  // namespace

errors::Error componentImpl::SetupProcessing(const ProcessSetup* setup) {
  std::lock_guard lock(mu_);
  if (!setup) return errNilProcessSetup;
  traceHostCall("IAudioProcessor.setupProcessing", setup->MaxSamplesPerBlock, setup->ProcessMode,
                setup->SymbolicSampleSize, setup->SampleRate);
  sampleRateBits_.store(std::bit_cast<uint64_t>(setup->SampleRate), std::memory_order_release);
  if (setup->MaxSamplesPerBlock > 0) maxBlockSize_ = setup->MaxSamplesPerBlock;
  if (auto err = driver_.Initialize(setup->SampleRate, maxBlockSize_)) {
    return errors::Errorf("setup processing: initialize processor: %w", {err});
  }
  if (!busConfig_) busConfig_ = Processor().GetBuses();
  publishProcessResources(newProcessResources(driver_.Parameters(), maxBlockSize_, busConfig_, Processor()));
  return {};
}

void componentImpl::publishProcessResources(std::shared_ptr<processResources> next) {
  processResources* published = next.get();
  retiredContexts_.push_back(std::exchange(processOwned_, std::move(next)));
  processCtx_.store(published, std::memory_order_seq_cst);
  // A process call counts itself in before it reads the pointer, and this store and
  // load are ordered with those (sequentially consistent). So when no call is in
  // flight now, every later call reads the new context, and no call can still be
  // using a retired one; otherwise they wait for a later setup or the instance's end.
  if (processCallsInFlight_.load(std::memory_order_seq_cst) == 0) retiredContexts_.clear();
}

std::shared_ptr<process::Context> componentImpl::ProcessContext() {
  std::lock_guard lock(mu_);
  if (!processOwned_) return nullptr;
  return std::shared_ptr<process::Context>(processOwned_, &processOwned_->ctx);
}

errors::Error componentImpl::SetProcessing(bool processing) {
  traceHostCall("IAudioProcessor.setProcessing", processing ? 1 : 0);
  if (auto* p = As<framework::plugin::ProcessingStateProcessor>(&Processor())) {
    if (auto err = p->SetProcessing(processing)) return err;
  }
  // The program list's processing mark is up before processing starts and down only
  // after it stopped, so a controller-side selection is never applied on the UI
  // thread while the audio thread may be applying one too.
  if (processing) driver_.MarkProcessing(true);
  processing_.store(processing, std::memory_order_release);
  if (!processing) driver_.MarkProcessing(false);
  return {};
}

errors::Error componentImpl::Process(void* raw) {
  auto* data = static_cast<Vst3ProcessData*>(raw);
  if (!data) return errNilProcessData;
  if (!processing_.load(std::memory_order_acquire)) return {};
  // Counted in for the whole call: a setup that publishes a new context meanwhile
  // leaves this one alive until the call has returned.
  processCallsInFlight_.fetch_add(1, std::memory_order_seq_cst);
  struct countOut {
    std::atomic<int32_t>& n;
    ~countOut() { n.fetch_sub(1, std::memory_order_release); }
  } inFlight{processCallsInFlight_};
  processResources* held = processCtx_.load(std::memory_order_seq_cst);
  if (!held) return errNotSetUp;
  traceHostCall("IAudioProcessor.process", data->numSamples, data->numInputs, data->numOutputs);
  if (data->symbolicSampleSize != kVst3Sample32) return errSampleSize;

  processResources& r = *held;
  process::Context& ctx = r.ctx;
  ctx.SampleRate = SampleRate();
  ctx.ResetParameterChanges();
  ctx.ClearAllEvents();
  ctx.ResetChannels();
  ctx.SetNumSamples(data->numSamples);
  copyTransport(ctx.Transport, data->processContext);
  mapBuses(ctx, bus::Direction::Input, data->inputs, data->numInputs);
  mapBuses(ctx, bus::Direction::Output, data->outputs, data->numOutputs);
  collectInputEvents(r, data->inputEvents);
  collectParameterChanges(r, data->inputParameterChanges);
  vst3BlockHooks hooks{*this, driver_, r, *data};
  driver_.RunBlock(ctx, hooks);
  return {};
}

}  // namespace marlin::plugin
