// The one place that drives a processor for a plug-in format. Each format adapter
// (VST3, LV2, CLAP) translates its host's calls, events and buffers into these terms
// and writes none of the rules below again:
//   - a block's parameter changes are sorted by sample offset and the block is cut at
//     them; at each offset a program change applies first, then every other change is
//     stored (an unknown ID, a value that is not finite or the echo of a restored value
//     changes nothing) and reported to the processor's AutomationParameterChanged;
//   - a program selection from the main thread waits for the audio thread while
//     processing runs, and what a program changed can be reported to the host;
//   - a value set from the main thread (the host's controls, the editor) is stored,
//     clamped, and reported to ControllerParameterChanged, unless it echoes a restored
//     value;
//   - every block is rendered in the plug-in's own floating-point mode, whatever mode
//     the host left its thread in (pkg/framework/process/float_mode.hpp);
//   - the state is the same bytes in every format.
//
// Threads: the audio thread runs RunBlock and Process; Initialize, Setup, SetActive,
// SetFromController, SaveState and LoadState belong to the main thread. The adapter
// keeps Setup from running while a block does (VST3 publishes a new context instead).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/param/registry.hpp"
#include "pkg/framework/plugin/processor.hpp"
#include "pkg/framework/plugin/programs.hpp"
#include "pkg/framework/process/context.hpp"
#include "pkg/framework/process/float_mode.hpp"

namespace marlin::framework::plugin {

// The longest block an instance is made ready for before its host names one.
inline constexpr int32_t kDefaultMaxBlockSize = 8192;
// The sample rate an instance is initialised at before its host names one.
inline constexpr double kProvisionalSampleRate = 48000;

// What an adapter may add to a block run; every hook runs on the audio thread, must
// not block and must not allocate. An adapter passes its own type with the same
// members (they are resolved at compile time, so the empty ones cost nothing).
struct NoBlockHooks {
  // Before the processor renders [start, end) of the block (the whole block is one
  // chunk when it has no changes): e.g. publish the input events of that range.
  void BeforeChunk(int32_t /*start*/, int32_t /*end*/) {}
  // After it rendered the chunk that starts at start: e.g. send its output events.
  void AfterChunk(int32_t /*start*/) {}
  // The changes that share one offset, before they apply.
  void BeforeChanges(std::span<const process::ParameterChange> /*group*/) {}
  // A program took effect at offset (0 for a selection the main thread left): the
  // host may hear of every value it changed through Driver::ForEachChangedByProgram.
  void ProgramApplied(int32_t /*offset*/) {}
};

// The buffers of one block in a format whose buses are fixed lists of channel
// pointers (LV2 ports, CLAP audio ports): bus i of a direction is the processor's
// audio bus i of that direction. A bus whose pointer count differs from the bus's
// channel count, or that misses a pointer, contributes no channels, as in VST3.
struct BlockBuffers {
  std::span<const std::span<float* const>> Inputs;
  std::span<const std::span<float* const>> Outputs;
  int32_t NumSamples = 0;
};

class Driver {
 public:
  // Takes the processor over and registers its "Program" parameter when it offers
  // factory programs. Fails for a processor without a parameter registry or with a
  // program list that cannot be offered.
  static errors::Result<std::unique_ptr<Driver>> New(std::unique_ptr<plugin::Processor> processor);

  // Takes the processor over; AttachFactoryPrograms registers the programs after.
  explicit Driver(std::unique_ptr<plugin::Processor> processor);
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  errors::Error AttachFactoryPrograms();

  plugin::Processor& Processor() const { return *processor_; }
  // Null for a processor without a registry.
  const std::shared_ptr<param::Registry>& Parameters() const { return registry_; }
  // Null when the processor offers no factory programs.
  FactoryProgramRules* Programs() const { return programs_.get(); }

  // ---- main thread
  // The processor's Initialize: at the instance's creation with the provisional rate
  // and largest block, and again whenever the host names its own.
  errors::Error Initialize(double sampleRate, int32_t maxBlockSize);
  // Initialize, and a context the driver keeps for Process, with the processor's buses
  // attached and room for maxBlockSize samples (negative counts as 0).
  errors::Error Setup(double sampleRate, int32_t maxBlockSize);
  errors::Error SetActive(bool active);
  // Which thread applies a program from now on (FactoryProgramRules::MarkProcessing).
  void MarkProcessing(bool on);
  // A value from the host's controls or the editor; a program selection goes to the
  // program rules. A value that is not finite changes nothing; an unknown ID fails
  // with errors::ErrInvalidArgument.
  errors::Error SetFromController(uint32_t id, double normalized);
  // The same bytes as the VST3 component state. A refused state changes nothing; a
  // loaded one voids a program selection still waiting for the audio thread.
  errors::Result<std::vector<uint8_t>> SaveState();
  errors::Error LoadState(std::span<const uint8_t> bytes);
  // Whether a program was applied since the host last heard of one (main thread).
  bool TakeUnannouncedProgram() { return programs_ && programs_->TakeUnannounced(); }

  // ---- audio thread
  // Renders the block the context holds: its channels mapped, NumSamples set, its
  // parameter changes added in any order. Applies a pending program selection, then
  // renders whole or cut at the changes. Allocates nothing.
  template <typename Hooks = NoBlockHooks>
  void RunBlock(process::Context& ctx, Hooks& hooks);
  // After Setup: maps the buffers and the changes (normalized values, offsets within
  // the block) onto the kept context and runs them. A block longer than the context
  // was made for is rendered in pieces of that length, each change in the piece its
  // offset falls in (hooks see offsets within the whole block).
  template <typename Hooks = NoBlockHooks>
  void Process(const BlockBuffers& buffers, std::span<const process::ParameterChange> changes, Hooks& hooks);
  void Process(const BlockBuffers& buffers, std::span<const process::ParameterChange> changes) {
    NoBlockHooks none;
    Process(buffers, changes, none);
  }
  // Process for a host whose changes live in a list of its own: forEach(add) calls
  // add(change) for every change of the block, in any order, and is called once per
  // piece, so the changes reach the kept context without a copy ahead of it (and the
  // context's own capacity rule applies to them).
  template <typename ForEachChange, typename Hooks>
  void ProcessChanges(const BlockBuffers& buffers, ForEachChange&& forEach, Hooks& hooks);
  // After Setup, for an adapter that hands its changes to the context one by one:
  // maps [from, from + n) of the buffers onto the kept context (n at most
  // MaxBlockSize()) with no changes yet. The adapter adds its changes
  // (Context::AddParameterChange, in any order) and calls RunBlock.
  process::Context& BeginBlock(const BlockBuffers& buffers, int32_t from, int32_t n);

  // After a program applied, on the same thread (FactoryProgramRules).
  template <typename F>
  void ForEachChangedByProgram(F&& f) const {
    if (programs_) programs_->ForEachChangedByProgram(std::forward<F>(f));
  }

  // The kept context, or null before Setup.
  process::Context* Context() const { return ctx_.get(); }
  int32_t MaxBlockSize() const { return maxBlockSize_; }
  double SampleRate() const { return sampleRate_; }

 private:
  template <typename Hooks>
  void applyGroup(process::Context& ctx, std::span<const process::ParameterChange> group, Hooks& hooks);
  template <typename Hooks>
  void renderChunk(process::Context& ctx, std::span<process::Channel> blockInput,
                   std::span<process::Channel> blockOutput, int32_t start, int32_t end, Hooks& hooks);

  std::unique_ptr<plugin::Processor> processor_;
  std::shared_ptr<param::Registry> registry_;
  std::unique_ptr<FactoryProgramRules> programs_;
  AutomationParameterProcessor* automation_ = nullptr;
  ControllerParameterProcessor* controller_ = nullptr;
  std::unique_ptr<process::Context> ctx_;
  // Pointers of one piece of a block, one list per bus, sized at Setup.
  std::vector<std::vector<float*>> pieceInputs_;
  std::vector<std::vector<float*>> pieceOutputs_;
  double sampleRate_ = 0;
  int32_t maxBlockSize_ = kDefaultMaxBlockSize;
};

// ---- the block run, inline: it is the whole per-call cost outside the engine.

template <typename Hooks>
void Driver::RunBlock(process::Context& ctx, Hooks& hooks) {
  const process::RenderFloatMode floatMode;
  if (programs_ && programs_->ApplyPending(ctx.GetParameterChanges())) hooks.ProgramApplied(0);
  if (!ctx.HasParameterChanges()) {
    hooks.BeforeChunk(0, ctx.NumSamples());
    processor_->ProcessAudio(ctx);
    hooks.AfterChunk(0);
    return;
  }
  ctx.SortParameterChanges();
  const auto blockInput = ctx.Input;
  const auto blockOutput = ctx.Output;
  process::RenderBetweenChanges(
      ctx.GetParameterChanges(), ctx.NumSamples(),
      [&](int32_t start, int32_t end) { renderChunk(ctx, blockInput, blockOutput, start, end, hooks); },
      [&](std::span<const process::ParameterChange> group) { applyGroup(ctx, group, hooks); });
  ctx.ShowBlock(blockInput, blockOutput);
}

template <typename Hooks>
void Driver::renderChunk(process::Context& ctx, std::span<process::Channel> blockInput,
                         std::span<process::Channel> blockOutput, int32_t start, int32_t end, Hooks& hooks) {
  const int32_t blockSamples = ctx.NumSamples();
  ctx.SetNumSamples(end - start);
  ctx.ShowChunk(blockInput, blockOutput, static_cast<size_t>(start), static_cast<size_t>(end));
  hooks.BeforeChunk(start, end);
  // A chunk sees the transport at its own start; the block's comes back after it.
  const process::TransportInfo block = ctx.Transport;
  const bool advanced = ctx.Transport.Advance(start, ctx.SampleRate);
  processor_->ProcessAudio(ctx);
  hooks.AfterChunk(start);
  if (advanced) ctx.Transport = block;
  ctx.ShowBlock(blockInput, blockOutput);
  ctx.SetNumSamples(blockSamples);
}

// A group's program changes first, then every other change in the order given.
template <typename Hooks>
void Driver::applyGroup(process::Context& ctx, std::span<const process::ParameterChange> group, Hooks& hooks) {
  hooks.BeforeChanges(group);
  const uint32_t programID = programs_ ? programs_->List().ParameterID : 0;
  if (programs_) {
    for (const auto& ch : group) {
      int32_t index = 0;
      if (ch.ParamID == programID && programs_->Index(ch.Value, index) && programs_->ApplyIndex(index)) {
        hooks.ProgramApplied(ch.SampleOffset);
      }
    }
  }
  // One registry lookup per change both stores it and tells whether it took effect.
  for (const auto& ch : group) {
    if (programs_ && ch.ParamID == programID) continue;
    if (ctx.ApplyParameterChange(ch) && automation_) {
      automation_->AutomationParameterChanged(ch.ParamID, param::clamp01(ch.Value));
    }
  }
}

template <typename Hooks>
void Driver::Process(const BlockBuffers& buffers, std::span<const process::ParameterChange> changes, Hooks& hooks) {
  ProcessChanges(
      buffers,
      [changes](auto&& add) {
        for (const auto& change : changes) add(change);
      },
      hooks);
}

template <typename ForEachChange, typename Hooks>
void Driver::ProcessChanges(const BlockBuffers& buffers, ForEachChange&& forEach, Hooks& hooks) {
  if (!ctx_) return;
  const int32_t total = std::max(buffers.NumSamples, 0);
  // Offsets within the whole block for the hooks, whichever piece they come from.
  struct pieceHooks {
    Hooks& inner;
    int32_t from;
    void BeforeChunk(int32_t start, int32_t end) { inner.BeforeChunk(from + start, from + end); }
    void AfterChunk(int32_t start) { inner.AfterChunk(from + start); }
    void BeforeChanges(std::span<const process::ParameterChange> group) { inner.BeforeChanges(group); }
    void ProgramApplied(int32_t offset) { inner.ProgramApplied(from + offset); }
  };
  int32_t from = 0;
  do {
    const int32_t n = std::min(total - from, maxBlockSize_);
    const bool last = from + n >= total;
    BeginBlock(buffers, from, n);
    forEach([&](const process::ParameterChange& change) {
      // A change belongs to the piece its offset falls in; those before the block go
      // with the first piece, those after it with the last.
      const int32_t at = change.SampleOffset;
      if ((from == 0 || at >= from) && (last || at < from + n)) {
        ctx_->AddParameterChange({change.ParamID, change.Value, at - from});
      }
    });
    pieceHooks piece{hooks, from};
    RunBlock(*ctx_, piece);
    from += n;
  } while (from < total);
}

}  // namespace marlin::framework::plugin
