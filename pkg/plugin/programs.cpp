/*
 * Selects factory programs through one atomic word that holds the processing flag and a pending
 * request. While processing is off, a selection is applied at once on the calling thread; while it
 * is on, the selection is stored for applyPending to pick up.
 */
#include "pkg/plugin/programs.hpp"

#include "pkg/vst3/errors.hpp"

namespace marlin::plugin {

errors::Result<std::unique_ptr<factoryPrograms>> newFactoryPrograms(
    framework::plugin::FactoryProgramProvider& provider, const std::shared_ptr<framework::param::Registry>& params) {
  auto rules = framework::plugin::NewFactoryProgramRules(provider, params);
  if (rules.err) return {nullptr, rules.err};
  auto programs = std::make_unique<factoryPrograms>();
  programs->rules_ = std::move(rules.value);
  return {std::move(programs), {}};
}

bool factoryPrograms::index(double normalized, int32_t& out) const { return rules_->Index(normalized, out); }

void factoryPrograms::applyIndex(int32_t index) { rules_->ApplyIndex(index); }

errors::Error factoryPrograms::selectFromController(double normalized) {
  int32_t chosen;
  if (!index(normalized, chosen)) return vst3::ErrInvalidArgument;
  uint32_t s = selection_.load();
  // A failed exchange reloads s, so the branch is chosen again if processing started or stopped
  // meanwhile.
  for (;;) {
    if (s & kProcessingBit) {
      // Program 4 is stored as 5 beside the flag, replacing an older request.
      if (selection_.compare_exchange_weak(s, kProcessingBit | static_cast<uint32_t>(chosen + 1))) return {};
    } else {
      if (selection_.compare_exchange_weak(s, 0)) {
        applyIndex(chosen);
        return {};
      }
    }
  }
}

void factoryPrograms::markProcessing(bool on) {
  if (on) {
    selection_.fetch_or(kProcessingBit);
  } else {
    selection_.fetch_and(~kProcessingBit);
  }
}

// Keeps the flag and clears the request bits.
void factoryPrograms::discardPending() { selection_.fetch_and(kProcessingBit); }

}  // namespace marlin::plugin
