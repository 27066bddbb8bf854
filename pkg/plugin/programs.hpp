// The factory program list of one instance: the program rules of the framework
// (pkg/framework/plugin/programs.hpp), the program list the host reads through
// IUnitInfo, and the selection word that keeps every program application on one
// thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/param/registry.hpp"
#include "pkg/framework/plugin/processor.hpp"
#include "pkg/framework/plugin/programs.hpp"

namespace marlin::plugin {

class factoryPrograms {
 public:
  // Bit 31 of the selection word: processing is running. Bits 0..30: the pending
  // program index + 1, or 0 when nothing is pending.
  static constexpr uint32_t kProcessingBit = 0x80000000u;

  const framework::plugin::FactoryProgramList& list() const { return rules_->List(); }
  framework::param::Parameter* parameter() const { return rules_->Parameter(); }

  // The program a normalized value of the program parameter names; false when the
  // value is not finite.
  bool index(double normalized, int32_t& out) const;

  // The host or the editor set the program parameter (UI thread).
  errors::Error selectFromController(double normalized);

  // Applies a program unless it is already the current one; true when it did. The
  // UI thread while processing is off, the audio thread while it is on.
  bool applyIndex(int32_t index);

  // Start of a process call (audio thread): a selection the controller side left
  // for the audio thread is applied here, unless the block's own changes select a
  // program. changes is any range whose elements give id(c) and value(c). True
  // when a program was applied.
  template <typename Changes, typename IDOf, typename ValueOf>
  bool applyPending(const Changes& changes, IDOf id, ValueOf value);

  // After applyIndex applied a program, on the same thread: f(id, normalized) for
  // the program parameter and every other parameter whose value the program
  // changed, in registration order. Allocates nothing.
  template <typename F>
  void forEachChangedByProgram(F&& f) const;

  // Whether a program was applied since the host last heard of one, and from now
  // on not. The host's UI thread, which tells the host to read the values again.
  bool takeUnannounced() { return unannounced_.exchange(false); }

  void markProcessing(bool on);
  // A state load restored the program parameter: a request made before it is void,
  // and so is the announcement of a program applied before it, since the host
  // takes its values from the state it loaded.
  void discardPending();

  uint32_t selectionWord() const { return selection_.load(); }

 private:
  friend errors::Result<std::unique_ptr<factoryPrograms>> newFactoryPrograms(
      framework::plugin::FactoryProgramProvider& provider, const std::shared_ptr<framework::param::Registry>& params);

  std::unique_ptr<framework::plugin::FactoryProgramRules> rules_;
  std::atomic<uint32_t> selection_{0};
  std::atomic<bool> unannounced_{false};
  // Every registered parameter and its value just before the last program applied;
  // sized once at creation and written only by the thread applying a program.
  std::vector<framework::param::Parameter*> watched_;
  std::vector<double> before_;
};

errors::Result<std::unique_ptr<factoryPrograms>> newFactoryPrograms(
    framework::plugin::FactoryProgramProvider& provider, const std::shared_ptr<framework::param::Registry>& params);

template <typename Changes, typename IDOf, typename ValueOf>
bool factoryPrograms::applyPending(const Changes& changes, IDOf id, ValueOf value) {
  uint32_t s = selection_.load();
  if ((s & ~kProcessingBit) == 0) return false;
  int32_t pending = static_cast<int32_t>(s & ~kProcessingBit) - 1;
  bool hostSelectsAnother = false;
  for (const auto& c : changes) {
    if (id(c) != list().ParameterID) continue;
    int32_t chosen;
    if (!index(value(c), chosen)) continue;
    if (chosen == pending) {
      // The block itself applies this program at its sample offset.
      selection_.compare_exchange_strong(s, s & kProcessingBit);
      return false;
    }
    hostSelectsAnother = true;
  }
  if (hostSelectsAnother) return false;
  return selection_.compare_exchange_strong(s, s & kProcessingBit) && applyIndex(pending);
}

template <typename F>
void factoryPrograms::forEachChangedByProgram(F&& f) const {
  for (size_t i = 0; i < watched_.size(); ++i) {
    const double now = watched_[i]->GetNormalized();
    if (now != before_[i]) f(watched_[i]->ID(), now);
  }
}

}  // namespace marlin::plugin
