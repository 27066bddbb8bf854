// "Lifecycle": a processor that announces its construction and destruction on
// standard error, so a host-level test can see when the module creates and
// destroys the processor behind an instance, which the ABI does not show.
#pragma once

#include <memory>

#include "pkg/framework/plugin/base_processor.hpp"
#include "pkg/framework/plugin/info.hpp"
#include "pkg/framework/plugin/processor.hpp"

namespace marlin::testplugin {

inline constexpr const char* kLifecycleCreated = "marlin-tests: lifecycle processor created\n";
inline constexpr const char* kLifecycleDestroyed = "marlin-tests: lifecycle processor destroyed\n";

class lifecycleProcessor : public framework::plugin::Processor {
 public:
  lifecycleProcessor();
  ~lifecycleProcessor() override;

  std::shared_ptr<framework::bus::Configuration> GetBuses() override { return base_->GetBuses(); }
  int32_t GetLatencySamples() override { return base_->GetLatencySamples(); }
  std::shared_ptr<framework::param::Registry> GetParameters() override { return base_->GetParameters(); }
  int32_t GetTailSamples() override { return base_->GetTailSamples(); }
  errors::Error Initialize(double sampleRate, int32_t maxBlockSize) override {
    return base_->Initialize(sampleRate, maxBlockSize);
  }
  void ProcessAudio(framework::process::Context&) override {}
  errors::Error SetActive(bool active) override { return base_->SetActive(active); }

 private:
  std::shared_ptr<framework::plugin::BaseProcessor> base_;
};

class lifecycleClass : public framework::plugin::Plugin {
 public:
  std::unique_ptr<framework::plugin::Processor> CreateProcessor() override;
  framework::plugin::Info GetInfo() override;
};

}  // namespace marlin::testplugin
