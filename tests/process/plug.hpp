// One plug-in instance driven the way a host drives it, for the processing tests:
// initialise, set up, activate, start processing, process blocks.
#pragma once

#include <string_view>

#include "host/host.hpp"

namespace marlin::testhost {

class Plug {
 public:
  // An instance of the named class; fails the current test when there is none.
  Plug(const Factory& factory, std::string_view className);

  explicit operator bool() const { return static_cast<bool>(inst_); }
  Vst3IComponent* Component() const { return inst_.component.get(); }
  Vst3IAudioProcessor* Processor() const { return inst_.processor.get(); }
  Vst3IEditController* Controller() const { return inst_.controller.get(); }

  tresult Initialize() const;
  tresult Setup(double sampleRate, int32_t maxSamplesPerBlock) const;
  tresult SetActive(bool on) const;
  tresult SetProcessing(bool on) const;
  tresult Process(Vst3ProcessData* data) const;
  tresult ActivateBus(int32_t mediaType, int32_t dir, int32_t index, bool on) const;
  double ParamNormalized(uint32_t id) const;

  // Initialize, Setup, SetActive(true), SetProcessing(true); false when any refused.
  bool Start(double sampleRate = 48000, int32_t maxSamplesPerBlock = 512) const;

 private:
  Instance inst_;
};

}  // namespace marlin::testhost
