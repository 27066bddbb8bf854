#include "lv2/programs.hpp"

#include "pkg/plugin/programs.hpp"

namespace marlin::lv2 {

namespace {

class factoryProgramRules final : public Programs {
 public:
  factoryProgramRules(std::unique_ptr<plugin::factoryPrograms> rules,
                      std::shared_ptr<framework::param::Registry> registry)
      : rules_(std::move(rules)), registry_(std::move(registry)) {}

  uint32_t ParameterID() const override { return rules_->list().ParameterID; }

  bool Apply(int32_t index) override {
    framework::param::Parameter* selector = rules_->parameter();
    const double before = selector->GetPlain();
    rules_->applyIndex(index);
    if (selector->GetPlain() == before) return false;
    registry_->SetRestoredWindow(true);
    return true;
  }

 private:
  std::unique_ptr<plugin::factoryPrograms> rules_;
  std::shared_ptr<framework::param::Registry> registry_;
};

}  // namespace

errors::Result<std::unique_ptr<Programs>> NewPrograms(framework::plugin::Processor& processor,
                                                      const std::shared_ptr<framework::param::Registry>& registry) {
  auto* provider = framework::plugin::As<framework::plugin::FactoryProgramProvider>(&processor);
  if (!provider) return {nullptr, {}};
  auto rules = plugin::newFactoryPrograms(*provider, registry);
  if (rules.err) return {nullptr, rules.err};
  return {std::make_unique<factoryProgramRules>(std::move(rules.value), registry), {}};
}

}  // namespace marlin::lv2
