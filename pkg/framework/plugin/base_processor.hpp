// The plain parts of a processor, ready-made: the registry, the bus configuration,
// the sample rate and three hooks. A processor holds one and forwards to it.
#pragma once

#include <functional>
#include <memory>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/bus/bus.hpp"
#include "pkg/framework/param/registry.hpp"

namespace marlin::framework::plugin {

class BaseProcessor {
 public:
  using InitializeHook = std::function<errors::Error(double sampleRate, int32_t maxBlockSize)>;
  using SetActiveHook = std::function<errors::Error(bool active)>;
  using ResetHook = std::function<void()>;

  errors::Error Initialize(double sampleRate, int32_t maxBlockSize);
  errors::Error SetActive(bool active);

  std::shared_ptr<param::Registry> GetParameters() const { return params; }
  std::shared_ptr<param::Registry> Parameters() const { return params; }
  std::shared_ptr<bus::Configuration> GetBuses() const { return buses; }
  double SampleRate() const { return sampleRate; }
  int32_t GetLatencySamples() const { return 0; }
  int32_t GetTailSamples() const { return 0; }

  void OnReset(ResetHook hook) { onReset = std::move(hook); }
  void OnInitialize(InitializeHook hook) { onInitialize = std::move(hook); }
  void OnSetActive(SetActiveHook hook) { onSetActive = std::move(hook); }

  // For processors that implement Initialize themselves and keep the base contract.
  void setSampleRate(double rate) { sampleRate = rate; }
  errors::Error runInitializeHook(double rate, int32_t maxBlockSize) const {
    return onInitialize ? onInitialize(rate, maxBlockSize) : errors::Error{};
  }

 private:
  friend std::shared_ptr<BaseProcessor> NewBaseProcessor(std::shared_ptr<bus::Configuration>);

  std::shared_ptr<param::Registry> params;
  std::shared_ptr<bus::Configuration> buses;
  double sampleRate = 0;
  InitializeHook onInitialize;
  SetActiveHook onSetActive;
  ResetHook onReset;
};

// A base processor with a new empty registry; without a configuration it uses Stereo().
std::shared_ptr<BaseProcessor> NewBaseProcessor(std::shared_ptr<bus::Configuration> config = nullptr);

}  // namespace marlin::framework::plugin
