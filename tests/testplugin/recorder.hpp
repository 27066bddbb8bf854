// "Recorder": a stereo processor with three parameters that reports every
// ProcessAudio call (sample count, channel and bus views, transport, parameter
// values, published events) and every AutomationParameterChanged to the probe, and
// fills each output channel it is given with kRecorderOutput. It throws from
// ProcessAudio while parameter C is at kThrowingParamC.
//
// "Observer": the Recorder that also observes host calls, terminates (failing its
// first Terminate) and hears of processing starts and stops (refusing them while
// parameter B is at kRefusingParamB).
#pragma once

#include <memory>

#include "pkg/framework/plugin/base_processor.hpp"
#include "pkg/framework/plugin/info.hpp"
#include "pkg/framework/plugin/processor.hpp"
#include "tests/testplugin/probe_client.hpp"

namespace marlin::testplugin {

class recorderProcessor : public framework::plugin::Processor,
                          public framework::plugin::AutomationParameterProcessor {
 public:
  recorderProcessor();

  std::shared_ptr<framework::bus::Configuration> GetBuses() override { return base_->GetBuses(); }
  int32_t GetLatencySamples() override { return base_->GetLatencySamples(); }
  std::shared_ptr<framework::param::Registry> GetParameters() override { return base_->GetParameters(); }
  int32_t GetTailSamples() override { return base_->GetTailSamples(); }
  errors::Error Initialize(double sampleRate, int32_t maxBlockSize) override;
  void ProcessAudio(framework::process::Context& ctx) override;
  errors::Error SetActive(bool active) override { return base_->SetActive(active); }
  void AutomationParameterChanged(uint32_t id, double normalized) override { probe_.automation(id, normalized); }

 protected:
  std::shared_ptr<framework::plugin::BaseProcessor> base_;
  probeClient probe_;
};

class observerProcessor : public recorderProcessor,
                          public framework::plugin::HostCallObserver,
                          public framework::plugin::TerminatingProcessor,
                          public framework::plugin::ProcessingStateProcessor {
 public:
  void ObserveHostCall(const framework::plugin::HostCall& call) override { probe_.hostCall(call); }
  errors::Error Terminate() override;
  errors::Error SetProcessing(bool processing) override;

 private:
  bool refused_ = false;
};

class recorderClass : public framework::plugin::Plugin {
 public:
  std::unique_ptr<framework::plugin::Processor> CreateProcessor() override;
  framework::plugin::Info GetInfo() override;
};

class observerClass : public framework::plugin::Plugin {
 public:
  std::unique_ptr<framework::plugin::Processor> CreateProcessor() override;
  framework::plugin::Info GetInfo() override;
};

}  // namespace marlin::testplugin
