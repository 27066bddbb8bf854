// "Editor": a plug-in class with an editor which reports every call it gets to the
// test executable's editor probe and answers as the probe's reply says: it fails or
// throws on demand, offers input, scale and resize faces as chosen at creation, and
// starts and stops timers, requests resizes and marks the project dirty from inside
// any call, its own ticks included. Its processor observes host calls and passes them
// on to the probe.
#pragma once

#include <memory>

#include "pkg/framework/plugin/base_processor.hpp"
#include "pkg/framework/plugin/info.hpp"
#include "pkg/framework/plugin/processor.hpp"
#include "tests/testplugin/editor_probe.hpp"

namespace marlin::testplugin {

class editorProcessor : public framework::plugin::Processor, public framework::plugin::HostCallObserver {
 public:
  editorProcessor();

  std::shared_ptr<framework::bus::Configuration> GetBuses() override { return base_->GetBuses(); }
  int32_t GetLatencySamples() override { return base_->GetLatencySamples(); }
  std::shared_ptr<framework::param::Registry> GetParameters() override { return base_->GetParameters(); }
  int32_t GetTailSamples() override { return base_->GetTailSamples(); }
  errors::Error Initialize(double sampleRate, int32_t maxBlockSize) override {
    return base_->Initialize(sampleRate, maxBlockSize);
  }
  void ProcessAudio(framework::process::Context&) override {}
  errors::Error SetActive(bool active) override { return base_->SetActive(active); }

  void ObserveHostCall(const framework::plugin::HostCall& call) override;

 private:
  std::shared_ptr<framework::plugin::BaseProcessor> base_;
  EditorProbe probe_;
};

class editorClass : public framework::plugin::Plugin {
 public:
  std::unique_ptr<framework::plugin::Processor> CreateProcessor() override;
  framework::plugin::Info GetInfo() override;
  std::unique_ptr<framework::editor::EditorView> CreateEditor(const framework::editor::EditorContext& context) override;
};

}  // namespace marlin::testplugin
