/*
 * Builds the "Program" choice parameter from a provider's list, registers it, and applies a
 * program by calling the provider and then storing the index as the parameter's plain value. The
 * main and audio threads meet in one atomic word that holds both the processing flag and a pending
 * index, so a single compare-and-swap checks the mode and leaves or takes a selection. Direct and
 * deferred selections both end in ApplyIndex, which records the values that
 * ForEachChangedByProgram later compares.
 */
#include "pkg/framework/plugin/programs.hpp"

#include <cmath>
#include <limits>

#include "pkg/errors/format.hpp"
#include "pkg/errors/kinds.hpp"
#include "pkg/framework/param/choice.hpp"

namespace marlin::framework::plugin {

namespace {

errors::Error invalidList() { return errors::Errorf("invalid factory program list: %w", {errors::ErrInvalidArgument}); }

}  // namespace

errors::Result<std::shared_ptr<param::Parameter>> NewFactoryProgramParameter(const FactoryProgramList& list) {
  size_t n = list.Names.size();
  // An empty list fails here too, since a DefaultIndex of 0 is not below 0 names. The int32_t
  // limit keeps the largest index at 2147483646, so index + 1 still fits the selection word's 31
  // pending bits.
  if (list.ID < 0 || list.Name.empty() || n > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
      list.DefaultIndex < 0 || static_cast<size_t>(list.DefaultIndex) >= n) {
    return {nullptr, invalidList()};
  }
  std::vector<param::ChoiceOption> options;
  for (size_t i = 0; i < n; ++i) {
    if (list.Names[i].empty()) {
      return {nullptr, errors::Errorf("empty name for factory program %d: %w", {i, errors::ErrInvalidArgument})};
    }
    options.push_back({static_cast<double>(i), list.Names[i], {}});
  }
  return {param::Choice(list.ParameterID, "Program", std::move(options))
              .ShortName("Program")
              .Default(static_cast<double>(list.DefaultIndex))
              .AddFlags(param::kIsProgramChange)
              .Build(),
          {}};
}

errors::Result<std::unique_ptr<FactoryProgramRules>> NewFactoryProgramRules(
    FactoryProgramProvider& provider, const std::shared_ptr<param::Registry>& params) {
  FactoryProgramList list = provider.FactoryPrograms();
  if (!params) return {nullptr, invalidList()};
  auto made = NewFactoryProgramParameter(list);
  if (made.err) return {nullptr, made.err};
  auto parameter = std::move(made.value);
  if (auto err = params->Add(parameter)) {
    return {nullptr, errors::Errorf("register factory program parameter: %w", {err})};
  }
  auto rules = std::make_unique<FactoryProgramRules>();
  rules->list_ = std::move(list);
  rules->owned_ = parameter;
  rules->parameter_ = parameter.get();
  // Hosts that learn of a program read every parameter and send the values straight
  // back, as after a state load: the same window keeps that echo from counting as
  // an edit (which would clear the program's factory grain length).
  rules->apply_ = [&provider, registry = params.get()](int32_t index) {
    provider.ApplyFactoryProgram(index);
    registry->SetRestoredWindow(true);
  };
  // Read after Add, so the program parameter is watched as well. These are raw pointers, as is the
  // registry in apply_, so the registry must outlive the rules.
  rules->watched_ = params->All();
  rules->before_.assign(rules->watched_.size(), 0.0);
  return {std::move(rules), {}};
}

bool FactoryProgramRules::Index(double normalized, int32_t& out) const {
  // Tested before the cast, because converting NaN or infinity to int32_t is undefined; out stays
  // unwritten.
  if (!std::isfinite(normalized)) return false;
  out = static_cast<int32_t>(std::trunc(parameter_->Denormalize(normalized)));
  return true;
}

bool FactoryProgramRules::IsCurrent(int32_t index) const {
  return index == static_cast<int32_t>(std::trunc(parameter_->GetPlain()));
}

bool FactoryProgramRules::ApplyIndex(int32_t index) {
  if (IsCurrent(index)) return false;
  // The snapshot must come before apply_ overwrites the values, or no change would show
  // afterwards.
  for (size_t i = 0; i < watched_.size(); ++i) before_[i] = watched_[i]->GetNormalized();
  apply_(index);
  parameter_->SetPlain(static_cast<double>(index));
  unannounced_.store(true);
  return true;
}

errors::Error FactoryProgramRules::SelectFromController(double normalized) {
  int32_t chosen;
  if (!Index(normalized, chosen)) return errors::ErrInvalidArgument;
  uint32_t s = selection_.load();
  for (;;) {
    // A failed exchange reloads s, so each retry tests the mode again. While processing runs,
    // index 3 is stored as 0x80000004 and replaces any earlier pending selection.
    if (s & kProcessingBit) {
      if (selection_.compare_exchange_weak(s, kProcessingBit | static_cast<uint32_t>(chosen + 1))) return {};
    } else {
      if (selection_.compare_exchange_weak(s, 0)) {
        ApplyIndex(chosen);
        return {};
      }
    }
  }
}

bool FactoryProgramRules::applyPending(uint32_t s, std::span<const process::ParameterChange> changes) {
  // Undoes the + 1 of SelectFromController: 0x80000004 gives 3.
  const auto pending = static_cast<int32_t>(s & ~kProcessingBit) - 1;
  bool hostSelectsAnother = false;
  for (const auto& c : changes) {
    if (c.ParamID != list_.ParameterID) continue;
    int32_t chosen;
    if (!Index(c.Value, chosen)) continue;
    if (chosen == pending) {
      // The block itself applies this program at its sample offset.
      selection_.compare_exchange_strong(s, s & kProcessingBit);
      return false;
    }
    hostSelectsAnother = true;
  }
  if (hostSelectsAnother) return false;
  // Claims the selection before applying it. If the main thread has stored a newer one since s was
  // loaded, the exchange fails and that one waits for the next block.
  return selection_.compare_exchange_strong(s, s & kProcessingBit) && ApplyIndex(pending);
}

void FactoryProgramRules::MarkProcessing(bool on) {
  if (on) {
    selection_.fetch_or(kProcessingBit);
  } else {
    selection_.fetch_and(~kProcessingBit);
  }
}

void FactoryProgramRules::DiscardPending() {
  // Clears only the pending bits; the processing flag stays as it was.
  selection_.fetch_and(kProcessingBit);
  unannounced_.store(false);
}

}  // namespace marlin::framework::plugin
