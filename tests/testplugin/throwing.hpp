// "Throwing": a processor whose first SetActive fails by throwing, so host-level
// tests can watch the exported call layer contain a failure and the instance go on.
#pragma once

#include <memory>

#include "pkg/framework/plugin/base_processor.hpp"
#include "pkg/framework/plugin/info.hpp"
#include "pkg/framework/plugin/processor.hpp"

namespace marlin::testplugin {

inline constexpr const char* kThrowingMessage = "forced failure";

class throwingProcessor : public framework::plugin::Processor {
 public:
  throwingProcessor();

  std::shared_ptr<framework::bus::Configuration> GetBuses() override { return base_->GetBuses(); }
  int32_t GetLatencySamples() override { return base_->GetLatencySamples(); }
  std::shared_ptr<framework::param::Registry> GetParameters() override { return base_->GetParameters(); }
  int32_t GetTailSamples() override { return base_->GetTailSamples(); }
  errors::Error Initialize(double sampleRate, int32_t maxBlockSize) override {
    return base_->Initialize(sampleRate, maxBlockSize);
  }
  void ProcessAudio(framework::process::Context&) override {}
  // Throws on the first call of each instance, answers normally afterwards.
  errors::Error SetActive(bool active) override;

 private:
  std::shared_ptr<framework::plugin::BaseProcessor> base_;
  bool thrown_ = false;
};

class throwingClass : public framework::plugin::Plugin {
 public:
  std::unique_ptr<framework::plugin::Processor> CreateProcessor() override;
  framework::plugin::Info GetInfo() override;
};

}  // namespace marlin::testplugin
