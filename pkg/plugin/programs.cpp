#include "pkg/plugin/programs.hpp"

#include <cmath>
#include <limits>

#include "pkg/errors/format.hpp"
#include "pkg/framework/param/choice.hpp"
#include "pkg/vst3/errors.hpp"

namespace marlin::plugin {

errors::Result<std::unique_ptr<factoryPrograms>> newFactoryPrograms(
    framework::plugin::FactoryProgramProvider& provider, const std::shared_ptr<framework::param::Registry>& params) {
  framework::plugin::FactoryProgramList list = provider.FactoryPrograms();
  size_t n = list.Names.size();
  if (!params || list.ID < 0 || list.Name.empty() || n > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
      list.DefaultIndex < 0 || static_cast<size_t>(list.DefaultIndex) >= n) {
    return {nullptr, errors::Errorf("invalid factory program list: %w", {vst3::ErrInvalidArgument})};
  }
  std::vector<framework::param::ChoiceOption> options;
  for (size_t i = 0; i < n; ++i) {
    if (list.Names[i].empty()) {
      return {nullptr, errors::Errorf("empty name for factory program %d: %w", {i, vst3::ErrInvalidArgument})};
    }
    options.push_back({static_cast<double>(i), list.Names[i], {}});
  }
  auto parameter = framework::param::Choice(list.ParameterID, "Program", std::move(options))
                       .ShortName("Program")
                       .Default(static_cast<double>(list.DefaultIndex))
                       .AddFlags(framework::param::kIsProgramChange)
                       .Build();
  if (auto err = params->Add(parameter)) {
    return {nullptr, errors::Errorf("register factory program parameter: %w", {err})};
  }
  auto programs = std::make_unique<factoryPrograms>();
  programs->list_ = std::move(list);
  programs->owned_ = parameter;
  programs->parameter_ = parameter.get();
  programs->watched_ = params->All();
  programs->before_.assign(programs->watched_.size(), 0.0);
  // Hosts that learn of a program read every parameter and send the values straight
  // back, as after a state load: the same window keeps that echo from counting as
  // an edit (which would clear the program's factory grain length).
  programs->apply_ = [&provider, registry = params.get()](int32_t index) {
    provider.ApplyFactoryProgram(index);
    registry->SetRestoredWindow(true);
  };
  return {std::move(programs), {}};
}

bool factoryPrograms::index(double normalized, int32_t& out) const {
  if (!std::isfinite(normalized)) return false;
  out = static_cast<int32_t>(std::trunc(parameter_->Denormalize(normalized)));
  return true;
}

bool factoryPrograms::applyIndex(int32_t index) {
  if (index == static_cast<int32_t>(std::trunc(parameter_->GetPlain()))) return false;
  for (size_t i = 0; i < watched_.size(); ++i) before_[i] = watched_[i]->GetNormalized();
  apply_(index);
  parameter_->SetPlain(static_cast<double>(index));
  unannounced_.store(true);
  return true;
}

errors::Error factoryPrograms::selectFromController(double normalized) {
  int32_t chosen;
  if (!index(normalized, chosen)) return vst3::ErrInvalidArgument;
  uint32_t s = selection_.load();
  for (;;) {
    if (s & kProcessingBit) {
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

void factoryPrograms::discardPending() {
  selection_.fetch_and(kProcessingBit);
  unannounced_.store(false);
}

}  // namespace marlin::plugin
