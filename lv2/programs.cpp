#include "lv2/programs.hpp"

#include "pkg/framework/plugin/programs.hpp"

namespace marlin::lv2 {

namespace {

class factoryProgramRules final : public Programs {
 public:
  factoryProgramRules(std::unique_ptr<framework::plugin::FactoryProgramRules> rules,
                      std::shared_ptr<framework::param::Registry> registry)
      : rules_(std::move(rules)), registry_(std::move(registry)) {}

  uint32_t ParameterID() const override { return rules_->List().ParameterID; }

  // The LV2 instance applies programs on the audio thread only (Run), so the rules'
  // one-thread-at-a-time condition holds without a selection word. The rules open
  // the echo window, so a preset that sends the program's own values keeps the
  // program's factory grain length.
  bool Apply(int32_t index) override { return rules_->ApplyIndex(index); }

 private:
  std::unique_ptr<framework::plugin::FactoryProgramRules> rules_;
  // The rules reach the registry through a plain pointer: this keeps it alive.
  std::shared_ptr<framework::param::Registry> registry_;
};

}  // namespace

errors::Result<std::unique_ptr<Programs>> NewPrograms(framework::plugin::Processor& processor,
                                                      const std::shared_ptr<framework::param::Registry>& registry) {
  auto* provider = framework::plugin::As<framework::plugin::FactoryProgramProvider>(&processor);
  if (!provider) return {nullptr, {}};
  auto rules = framework::plugin::NewFactoryProgramRules(*provider, registry);
  if (rules.err) return {nullptr, rules.err};
  return {std::make_unique<factoryProgramRules>(std::move(rules.value), registry), {}};
}

}  // namespace marlin::lv2
