// A processor's factory programs as every format offers them: the "Program" choice
// parameter, which hosts treat as a program change, the rule for applying a program,
// and the selection word that keeps every application on one thread at a time.
//
// Threads: a program is applied on the audio thread while processing runs (a program
// change in a block, or a selection the main thread left for it) and on the main
// thread otherwise. MarkProcessing tells the rules which one it is.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/param/registry.hpp"
#include "pkg/framework/plugin/processor.hpp"
#include "pkg/framework/process/context.hpp"

namespace marlin::framework::plugin {

class FactoryProgramRules {
 public:
  // Bit 31 of the selection word: processing is running. Bits 0..30: the pending
  // program index + 1, or 0 when nothing is pending.
  static constexpr uint32_t kProcessingBit = 0x80000000u;

  const FactoryProgramList& List() const { return list_; }
  // The registered "Program" parameter; its plain value is the current program.
  param::Parameter* Parameter() const { return parameter_; }

  // The program a normalized value of the program parameter names; false when the
  // value is not finite. Any thread.
  bool Index(double normalized, int32_t& out) const;

  // Whether index is the current program, which applying would leave as it is.
  bool IsCurrent(int32_t index) const;

  // Applies a program unless it is already the current one; true when it did. The
  // main thread while processing is off, the audio thread while it is on.
  bool ApplyIndex(int32_t index);

  // The main thread (the host's controls or the editor) set the program parameter:
  // applied at once while processing is off, else left for the audio thread's next
  // block. errors::ErrInvalidArgument for a value that is not finite.
  errors::Error SelectFromController(double normalized);

  // Audio thread, at the start of a block, before its changes are sorted: a selection
  // the main thread left is applied here, unless the block's own changes select a
  // program. True when a program was applied.
  bool ApplyPending(std::span<const process::ParameterChange> changes) {
    // Every block asks; almost none has a selection waiting, so that answer is inline.
    const uint32_t s = selection_.load();
    return (s & ~kProcessingBit) != 0 && applyPending(s, changes);
  }

  // After ApplyIndex applied a program, on the same thread: f(id, normalized) for the
  // program parameter and every other parameter whose value the program changed, in
  // registration order. Allocates nothing.
  template <typename F>
  void ForEachChangedByProgram(F&& f) const;

  // Whether a program was applied since the host last heard of one, and from now on
  // not. The main thread, which then tells the host to read the values again.
  bool TakeUnannounced() { return unannounced_.exchange(false); }

  // Up before processing starts, down only after it stopped, so a main-thread
  // selection is never applied there while the audio thread may be applying one.
  void MarkProcessing(bool on);
  // A state load restored the program parameter: a request made before it is void, and
  // so is the announcement of a program applied before it, since the host takes its
  // values from the state it loaded.
  void DiscardPending();

  uint32_t SelectionWord() const { return selection_.load(); }

 private:
  friend errors::Result<std::unique_ptr<FactoryProgramRules>> NewFactoryProgramRules(
      FactoryProgramProvider& provider, const std::shared_ptr<param::Registry>& params);
  bool applyPending(uint32_t s, std::span<const process::ParameterChange> changes);

  FactoryProgramList list_;
  param::Parameter* parameter_ = nullptr;
  std::shared_ptr<param::Parameter> owned_;
  std::function<void(int32_t)> apply_;
  std::atomic<uint32_t> selection_{0};
  std::atomic<bool> unannounced_{false};
  // Every registered parameter and its value just before the last program applied;
  // sized once at creation and written only by the thread applying a program.
  std::vector<param::Parameter*> watched_;
  std::vector<double> before_;
};

// The "Program" parameter of a list, not registered: what NewFactoryProgramRules
// registers, for those that need its shape without a processor (an LV2 UI). Errors
// wrap errors::ErrInvalidArgument for a list that cannot be offered.
errors::Result<std::shared_ptr<param::Parameter>> NewFactoryProgramParameter(const FactoryProgramList& list);

// Reads the provider's list, checks it and registers the "Program" parameter in
// params. Errors wrap errors::ErrInvalidArgument for a list that cannot be offered.
// The provider must outlive the result.
errors::Result<std::unique_ptr<FactoryProgramRules>> NewFactoryProgramRules(
    FactoryProgramProvider& provider, const std::shared_ptr<param::Registry>& params);

template <typename F>
void FactoryProgramRules::ForEachChangedByProgram(F&& f) const {
  for (size_t i = 0; i < watched_.size(); ++i) {
    const double now = watched_[i]->GetNormalized();
    if (now != before_[i]) f(watched_[i]->ID(), now);
  }
}

}  // namespace marlin::framework::plugin
