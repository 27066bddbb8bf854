/*
 * Owns a processor and drives it through set-up, blocks and state. New registers the factory
 * programs, if offered, and initialises the processor; Setup must then succeed before Process does
 * anything, because it makes the context and reserves the channel lists. Process loads a block's
 * changes into the context and, when there are any, renders through processChunk and applies
 * changes through applyGroup. SetFromController takes a single value outside a block; both paths
 * hand the program parameter to FactoryProgramRules.
 */
#include "pkg/framework/plugin/runner.hpp"

#include <algorithm>
#include <cmath>

#include "pkg/errors/kinds.hpp"
#include "pkg/framework/bus/bus.hpp"
#include "pkg/framework/param/registry.hpp"
#include "pkg/framework/plugin/state.hpp"

namespace marlin::framework::plugin {

namespace {

// Room for the channels of every audio bus of a direction.
size_t channelTotal(const std::shared_ptr<bus::Configuration>& config, bus::Direction dir) {
  size_t total = 0;
  if (!config) return total;
  for (const auto& b : config->AudioBuses()) {
    // A negative channel count would become a huge size_t, so it counts as 0.
    if (b.Direction == dir) total += static_cast<size_t>(std::max(b.ChannelCount, 0));
  }
  return total;
}

void narrow(std::span<const process::Channel> block, std::vector<process::Channel>& chunk, size_t start,
            size_t end) {
  // Clearing keeps the capacity reserved in Setup. For start 64 and end 128, a channel of 100
  // samples yields 36 samples, and one of 64 or fewer is left out.
  chunk.clear();
  for (auto ch : block) {
    if (ch.size() > start) chunk.push_back(ch.subspan(start, std::min(ch.size(), end) - start));
  }
}

}  // namespace

Runner::Runner(std::unique_ptr<plugin::Processor> processor) : processor_(std::move(processor)) {
  // The cast is done once here, so applyGroup needs no dynamic_cast on the audio thread.
  automation_ = As<AutomationParameterProcessor>(processor_.get());
}

errors::Result<std::unique_ptr<Runner>> Runner::New(std::unique_ptr<plugin::Processor> processor) {
  if (!processor) return {nullptr, errors::ErrInvalidArgument};
  std::unique_ptr<Runner> r(new Runner(std::move(processor)));
  if (auto* provider = As<FactoryProgramProvider>(r->processor_.get())) {
    // Runs before Initialize, so the Program parameter is already registered when the processor
    // looks for it there.
    auto rules = NewFactoryProgramRules(*provider, r->processor_->GetParameters());
    if (rules.err) return {nullptr, rules.err};
    r->programs_ = std::move(rules.value);
  }
  // A processor may finish its construction in Initialize (Quiverline binds its
  // program bank to the Program parameter there), and a state may be loaded or a value
  // set before the adapter knows its sample rate: so it is initialised at once with a
  // provisional rate, as the VST3 instance is at IComponent::initialize.
  if (auto err = r->processor_->Initialize(kProvisionalSampleRate, kProvisionalBlockSize)) return {nullptr, err};
  return {std::move(r), {}};
}

errors::Error Runner::Setup(double sampleRate, int32_t maxBlockSize) {
  const int32_t blockSize = std::max(maxBlockSize, 0);
  if (auto err = processor_->Initialize(sampleRate, blockSize)) return err;
  // Reached only when Initialize succeeded: after a failure the earlier rate and context stay in
  // force.
  sampleRate_ = sampleRate;
  ctx_ = std::make_unique<process::Context>(processor_->GetParameters(), blockSize,
                                            process::ParameterChangeCapacity(blockSize));
  auto buses = processor_->GetBuses();
  const size_t ins = channelTotal(buses, bus::Direction::Input);
  const size_t outs = channelTotal(buses, bus::Direction::Output);
  blockInput_.reserve(ins);
  blockOutput_.reserve(outs);
  chunkInput_.reserve(ins);
  chunkOutput_.reserve(outs);
  return {};
}

errors::Error Runner::SetActive(bool active) {
  // Changes and events left from the last block are dropped before the processor is told to stop.
  if (!active && ctx_) {
    ctx_->ResetParameterChanges();
    ctx_->ClearAllEvents();
  }
  return processor_->SetActive(active);
}

void Runner::Process(std::span<float* const> inputs, std::span<float* const> outputs, int32_t n,
                     std::span<const process::ParameterChange> changes) {
  // Without a successful Setup there is no context, and the call returns with the outputs
  // untouched.
  if (!ctx_) return;
  process::Context& ctx = *ctx_;
  ctx.SampleRate = sampleRate_;
  ctx.ResetParameterChanges();
  ctx.ClearAllEvents();
  ctx.ResetChannels();
  ctx.SetNumSamples(n);
  const auto samples = static_cast<size_t>(ctx.NumSamples());
  // Never beyond the room made at Setup, so the audio thread allocates nothing.
  blockInput_.clear();
  blockOutput_.clear();
  for (float* ch : inputs) {
    if (ch && blockInput_.size() < blockInput_.capacity()) blockInput_.emplace_back(ch, samples);
  }
  for (float* ch : outputs) {
    if (ch && blockOutput_.size() < blockOutput_.capacity()) blockOutput_.emplace_back(ch, samples);
  }
  ctx.Input = blockInput_;
  ctx.Output = blockOutput_;
  for (const auto& change : changes) ctx.AddParameterChange(change);

  // With no changes the whole block goes to the processor in one call, with no sorting or
  // splitting.
  if (!ctx.HasParameterChanges()) {
    processor_->ProcessAudio(ctx);
    return;
  }
  ctx.SortParameterChanges();
  const auto sorted = ctx.GetParameterChanges();
  process::RenderBetweenChanges(
      sorted, ctx.NumSamples(), [&](int32_t start, int32_t end) { processChunk(start, end); },
      [&](std::span<const process::ParameterChange> group) { applyGroup(group); });
  // processChunk leaves the context pointing at chunk lists, so the full-block channels are put
  // back.
  ctx.Input = blockInput_;
  ctx.Output = blockOutput_;
}

void Runner::processChunk(int32_t start, int32_t end) {
  process::Context& ctx = *ctx_;
  // Saved because the processor must see the chunk's length: for samples 64 to 192 of a 256-sample
  // block it sees 128, and 256 is restored afterwards.
  const int32_t blockSamples = ctx.NumSamples();
  ctx.SetNumSamples(end - start);
  narrow(blockInput_, chunkInput_, static_cast<size_t>(start), static_cast<size_t>(end));
  narrow(blockOutput_, chunkOutput_, static_cast<size_t>(start), static_cast<size_t>(end));
  ctx.Input = chunkInput_;
  ctx.Output = chunkOutput_;
  processor_->ProcessAudio(ctx);
  ctx.SetNumSamples(blockSamples);
}

// A group's program changes first, then every other change in the order given.
void Runner::applyGroup(std::span<const process::ParameterChange> group) {
  // The 0 is only a filler and may be a real ID, so programID is compared only when programs_ is
  // set.
  const uint32_t programID = programs_ ? programs_->List().ParameterID : 0;
  if (programs_) {
    // A program may overwrite other parameters, so applying it first lets the group's own changes
    // to them survive.
    for (const auto& ch : group) {
      int32_t index = 0;
      if (ch.ParamID == programID && programs_->Index(ch.Value, index)) programs_->ApplyIndex(index);
    }
  }
  for (const auto& ch : group) {
    if (programs_ && ch.ParamID == programID) continue;
    // The hook hears of a change only after the context accepted it, and receives the clamped
    // value.
    if (ctx_->ApplyParameterChange(ch) && automation_) {
      automation_->AutomationParameterChanged(ch.ParamID, param::clamp01(ch.Value));
    }
  }
}

errors::Error Runner::SetFromController(uint32_t id, double normalized) {
  // The program parameter leaves here through ApplyIndex and does not reach the
  // ControllerParameterChanged hook.
  if (programs_ && id == programs_->List().ParameterID) {
    int32_t index = 0;
    if (!programs_->Index(normalized, index)) return errors::ErrInvalidArgument;
    programs_->ApplyIndex(index);
    return {};
  }
  auto registry = processor_->GetParameters();
  param::Parameter* p = registry ? registry->Get(id) : nullptr;
  if (!p) return errors::ErrInvalidArgument;
  // Tested before the clamp, because std::clamp passes NaN through. Here a non-finite value is
  // ignored with success, while for the program parameter it is an error.
  if (!std::isfinite(normalized)) return {};
  const double clamped = std::clamp(normalized, 0.0, 1.0);
  // A value that merely echoes a restored one is not an edit, so neither the parameter nor the
  // hook sees it.
  if (p->EchoesRestored(clamped)) return {};
  p->SetNormalized(clamped);
  if (auto* hook = As<ControllerParameterProcessor>(processor_.get())) hook->ControllerParameterChanged(id, clamped);
  return {};
}

errors::Result<std::vector<uint8_t>> Runner::SaveState() { return plugin::SaveState(*processor_); }

errors::Error Runner::LoadState(std::span<const uint8_t> bytes) { return plugin::LoadState(*processor_, bytes); }

}  // namespace marlin::framework::plugin
