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
  return {std::move(rules), {}};
}

bool FactoryProgramRules::Index(double normalized, int32_t& out) const {
  if (!std::isfinite(normalized)) return false;
  out = static_cast<int32_t>(std::trunc(parameter_->Denormalize(normalized)));
  return true;
}

bool FactoryProgramRules::IsCurrent(int32_t index) const {
  return index == static_cast<int32_t>(std::trunc(parameter_->GetPlain()));
}

bool FactoryProgramRules::ApplyIndex(int32_t index) {
  if (IsCurrent(index)) return false;
  apply_(index);
  parameter_->SetPlain(static_cast<double>(index));
  return true;
}

}  // namespace marlin::framework::plugin
