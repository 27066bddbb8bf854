/*
 * Builds the ready-made processor base and passes its lifecycle calls to optional hooks, where an
 * unset hook counts as success.
 */
#include "pkg/framework/plugin/base_processor.hpp"

namespace marlin::framework::plugin {

std::shared_ptr<BaseProcessor> NewBaseProcessor(std::shared_ptr<bus::Configuration> config) {
  auto base = std::make_shared<BaseProcessor>();
  base->params = param::NewRegistry();
  base->buses = config ? std::move(config) : bus::Stereo();
  return base;
}

errors::Error BaseProcessor::Initialize(double rate, int32_t maxBlockSize) {
  // Stored before the hook runs, so the hook can already read SampleRate().
  sampleRate = rate;
  return runInitializeHook(rate, maxBlockSize);
}

errors::Error BaseProcessor::SetActive(bool active) {
  if (!active && onReset) onReset();
  return onSetActive ? onSetActive(active) : errors::Error{};
}

}  // namespace marlin::framework::plugin
