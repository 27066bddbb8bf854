// Quiverline's processor: four host parameters and a hidden factory grain length,
// the startup overrides of a fresh instance, a program bank over five controls, and
// one grain engine channel per stereo side.
#pragma once

#include <array>
#include <atomic>
#include <memory>

#include "internal/programbank/bank.hpp"
#include "internal/tarngranular/channel.hpp"
#include "pkg/framework/param/parameter.hpp"
#include "pkg/framework/plugin/base_processor.hpp"
#include "pkg/framework/plugin/processor.hpp"
#include "plugins/pitch/quiverline/parameters.hpp"

namespace quiverline {

namespace fw = marlin::framework;

// Startup override bits: while set, a fresh instance plays a nearly-dry sound with a
// tiny grain until the user or the host takes over the control.
inline constexpr uint32_t kStartupPitch = 1;
inline constexpr uint32_t kStartupGrain = 2;
inline constexpr uint32_t kStartupStages = 4;
inline constexpr uint32_t kStartupAll = 7;

inline constexpr double kStartupPitchSemitones = 0.01;
inline constexpr double kStartupGrainMs = 0.023219954648526078;
inline constexpr int64_t kStartupStageCount = 2;

// A grain engine channel; configure and process forward to the engine.
struct grainChannel {
  marlin::tarngranular::Channel engine;
  void configure(int64_t size, int64_t count, double pitch) { engine.Configure(size, count, pitch); }
  float process(float input) { return engine.Process(input); }
};

// Runs n samples of the left and right channels in one pass: both are always
// configured alike, so they share the work that does not depend on the audio.
inline void processPair(grainChannel& left, grainChannel& right, const float* inLeft, const float* inRight,
                        float* outLeft, float* outRight, int64_t n) {
  marlin::tarngranular::Channel::ProcessPair(left.engine, right.engine, inLeft, inRight, outLeft, outRight, n);
}

class processor : public fw::plugin::Processor,
                  public fw::plugin::AutomationParameterProcessor,
                  public fw::plugin::ControllerParameterProcessor,
                  public fw::plugin::FactoryProgramProvider,
                  public fw::plugin::StatefulProcessor,
                  public fw::plugin::DisplayValueProvider {
 public:
  processor();

  std::shared_ptr<fw::bus::Configuration> GetBuses() override { return base->GetBuses(); }
  int32_t GetLatencySamples() override { return base->GetLatencySamples(); }
  std::shared_ptr<fw::param::Registry> GetParameters() override { return base->GetParameters(); }
  int32_t GetTailSamples() override { return base->GetTailSamples(); }
  marlin::errors::Error SetActive(bool active) override { return base->SetActive(active); }

  marlin::errors::Error Initialize(double sampleRate, int32_t maxBlockSize) override;
  void ProcessAudio(fw::process::Context& ctx) override;

  void AutomationParameterChanged(uint32_t id, double normalized) override;
  void ControllerParameterChanged(uint32_t id, double normalized) override;

  void ApplyFactoryProgram(int32_t index) override;
  fw::plugin::FactoryProgramList FactoryPrograms() override;

  marlin::errors::Error SaveCustomState(fw::state::Writer& sink) override;
  marlin::errors::Error LoadCustomState(fw::state::Reader& source) override;

  // The factory grain length by kFactoryGrainAliasID.
  std::pair<double, bool> DisplayValue(uint32_t id) const override;

  // Granularity's display text.
  std::string formatGrain(double plain) const;

  // Renders n samples of both sides; what ProcessAudio runs once the context checks
  // passed. Exposed for tests that drive the processor without a host.
  void render(const float* inL, const float* inR, float* outL, float* outR, int32_t n);

  uint32_t Startup() const { return startup.load(); }
  double FactoryGrainLength() const { return grainAlias->GetPlain(); }
  const fw::param::Parameter& FactoryGrain() const { return *grainAlias; }
  const marlin::tarngranular::Channel& Channel(int side) const { return channels[side].engine; }
  fw::param::Parameter& Control(uint32_t id) const { return *controls[id]; }

 private:
  std::shared_ptr<fw::plugin::BaseProcessor> base;
  Controls controls;
  std::shared_ptr<fw::param::Parameter> grainAlias;
  std::atomic<uint32_t> startup{kStartupAll};
  std::unique_ptr<marlin::programbank::Bank> bank;
  std::array<grainChannel, 2> channels;
};

std::unique_ptr<processor> newProcessor();

}  // namespace quiverline
