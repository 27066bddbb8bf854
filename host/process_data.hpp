// The records of one process call as a host builds them: the processing setup, and
// one stereo input bus and one stereo output bus of 32-bit float buffers with the
// ProcessData that points at them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "vst3/vst3.h"

namespace marlin::testhost {

Vst3ProcessSetup MakeProcessSetup(double sampleRate = 48000, int32_t maxSamplesPerBlock = 512,
                                  int32_t processMode = kVst3Realtime);

class StereoBlock {
 public:
  // Buffers for up to maxFrames samples per channel, all zero.
  explicit StereoBlock(int32_t maxFrames);

  StereoBlock(const StereoBlock&) = delete;
  StereoBlock& operator=(const StereoBlock&) = delete;

  int32_t MaxFrames() const { return maxFrames_; }
  std::span<float> Input(int channel) { return in_[static_cast<size_t>(channel)]; }
  std::span<float> Output(int channel) { return out_[static_cast<size_t>(channel)]; }

  // The bus records, for tests that change channel counts, pointers or silence flags.
  Vst3AudioBusBuffers& InputBus() { return inputBus_; }
  Vst3AudioBusBuffers& OutputBus() { return outputBus_; }

  void SetParameterChanges(Vst3IParameterChanges* input, Vst3IParameterChanges* output = nullptr);
  void SetEvents(Vst3IEventList* input, Vst3IEventList* output = nullptr);
  void SetContext(Vst3ProcessContext* context) { data_.processContext = context; }

  // The ProcessData for a block of numSamples samples: 32-bit, realtime, one bus
  // each way. The pointers stay valid while the StereoBlock lives.
  Vst3ProcessData* Data(int32_t numSamples);

 private:
  int32_t maxFrames_;
  std::array<std::vector<float>, 2> in_;
  std::array<std::vector<float>, 2> out_;
  std::array<float*, 2> inPtrs_{};
  std::array<float*, 2> outPtrs_{};
  Vst3AudioBusBuffers inputBus_{};
  Vst3AudioBusBuffers outputBus_{};
  Vst3ProcessData data_{};
};

}  // namespace marlin::testhost
