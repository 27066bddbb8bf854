// "Echo": stereo audio plus one event input and one event output bus. Each
// ProcessAudio call reports what it got to the probe, sends every input event
// back out unchanged at its own offset and silences its audio outputs. Its output
// event capacity is twice the block size.
#pragma once

#include <memory>

#include "pkg/framework/plugin/base_processor.hpp"
#include "pkg/framework/plugin/info.hpp"
#include "pkg/framework/plugin/processor.hpp"
#include "tests/testplugin/probe_client.hpp"

namespace marlin::testplugin {

class echoProcessor : public framework::plugin::Processor,
                      public framework::plugin::OutputEventCapacityProvider {
 public:
  echoProcessor();

  std::shared_ptr<framework::bus::Configuration> GetBuses() override { return base_->GetBuses(); }
  int32_t GetLatencySamples() override { return base_->GetLatencySamples(); }
  std::shared_ptr<framework::param::Registry> GetParameters() override { return base_->GetParameters(); }
  int32_t GetTailSamples() override { return base_->GetTailSamples(); }
  errors::Error Initialize(double sampleRate, int32_t maxBlockSize) override {
    return base_->Initialize(sampleRate, maxBlockSize);
  }
  void ProcessAudio(framework::process::Context& ctx) override;
  errors::Error SetActive(bool active) override { return base_->SetActive(active); }
  int32_t OutputEventCapacity(int32_t maxBlockSize) override;

 private:
  std::shared_ptr<framework::plugin::BaseProcessor> base_;
  probeClient probe_;
};

class echoClass : public framework::plugin::Plugin {
 public:
  std::unique_ptr<framework::plugin::Processor> CreateProcessor() override;
  framework::plugin::Info GetInfo() override;
};

}  // namespace marlin::testplugin
