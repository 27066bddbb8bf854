// Quiverline's processor: the object the framework creates for each instance.
#pragma once

#include <memory>

#include "pkg/framework/plugin/base_processor.hpp"
#include "pkg/framework/plugin/processor.hpp"

namespace quiverline {

class processor : public marlin::framework::plugin::Processor {
 public:
  processor();

  std::shared_ptr<marlin::framework::bus::Configuration> GetBuses() override { return base_->GetBuses(); }
  int32_t GetLatencySamples() override { return base_->GetLatencySamples(); }
  std::shared_ptr<marlin::framework::param::Registry> GetParameters() override { return base_->GetParameters(); }
  int32_t GetTailSamples() override { return base_->GetTailSamples(); }
  marlin::errors::Error SetActive(bool active) override { return base_->SetActive(active); }

  marlin::errors::Error Initialize(double sampleRate, int32_t maxBlockSize) override;
  void ProcessAudio(marlin::framework::process::Context& ctx) override;

 private:
  std::shared_ptr<marlin::framework::plugin::BaseProcessor> base_;
};

std::unique_ptr<processor> newProcessor();

}  // namespace quiverline
