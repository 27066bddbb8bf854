// The factory program list of one instance: the program rules of the framework
// (pkg/framework/plugin/programs.hpp), the program list the host reads through
// IUnitInfo, and the selection word that keeps every program application on one
// thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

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

  // The host or the editor set the program parameter.
  errors::Error selectFromController(double normalized);

  // Applies a program unless it is already the current one.
  void applyIndex(int32_t index);

  // Start of a process call: a selection the controller side left for the audio
  // thread is applied here, unless the block's own changes select a program.
  // changes is any range whose elements give id(c) and value(c).
  template <typename Changes, typename IDOf, typename ValueOf>
  void applyPending(const Changes& changes, IDOf id, ValueOf value);

  void markProcessing(bool on);
  // A state load restored the program parameter: a request made before it is void.
  void discardPending();

  uint32_t selectionWord() const { return selection_.load(); }

 private:
  friend errors::Result<std::unique_ptr<factoryPrograms>> newFactoryPrograms(
      framework::plugin::FactoryProgramProvider& provider, const std::shared_ptr<framework::param::Registry>& params);

  std::unique_ptr<framework::plugin::FactoryProgramRules> rules_;
  std::atomic<uint32_t> selection_{0};
};

errors::Result<std::unique_ptr<factoryPrograms>> newFactoryPrograms(
    framework::plugin::FactoryProgramProvider& provider, const std::shared_ptr<framework::param::Registry>& params);

template <typename Changes, typename IDOf, typename ValueOf>
void factoryPrograms::applyPending(const Changes& changes, IDOf id, ValueOf value) {
  uint32_t s = selection_.load();
  if ((s & ~kProcessingBit) == 0) return;
  int32_t pending = static_cast<int32_t>(s & ~kProcessingBit) - 1;
  bool hostSelectsAnother = false;
  for (const auto& c : changes) {
    if (id(c) != list().ParameterID) continue;
    int32_t chosen;
    if (!index(value(c), chosen)) continue;
    if (chosen == pending) {
      // The block itself applies this program at its sample offset.
      selection_.compare_exchange_strong(s, s & kProcessingBit);
      return;
    }
    hostSelectsAnother = true;
  }
  if (hostSelectsAnother) return;
  if (selection_.compare_exchange_strong(s, s & kProcessingBit)) applyIndex(pending);
}

}  // namespace marlin::plugin
