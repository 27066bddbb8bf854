/*
 * Fills in the process setup and wires a ProcessData to the block's own bus records and buffers,
 * so one StereoBlock can serve repeated calls with only the sample count changed.
 */
#include "host/process_data.hpp"

namespace marlin::testhost {

Vst3ProcessSetup MakeProcessSetup(double sampleRate, int32_t maxSamplesPerBlock, int32_t processMode) {
  Vst3ProcessSetup setup{};
  setup.processMode = processMode;
  setup.symbolicSampleSize = kVst3Sample32;
  setup.maxSamplesPerBlock = maxSamplesPerBlock;
  setup.sampleRate = sampleRate;
  return setup;
}

StereoBlock::StereoBlock(int32_t maxFrames) : maxFrames_(maxFrames) {
  for (size_t ch = 0; ch < 2; ++ch) {
    in_[ch].assign(static_cast<size_t>(maxFrames), 0.0f);
    out_[ch].assign(static_cast<size_t>(maxFrames), 0.0f);
    // Taken after assign, which allocates; resizing the vectors later would leave these pointers
    // stale.
    inPtrs_[ch] = in_[ch].data();
    outPtrs_[ch] = out_[ch].data();
  }
  inputBus_.numChannels = 2;
  inputBus_.channelBuffers32 = inPtrs_.data();
  outputBus_.numChannels = 2;
  outputBus_.channelBuffers32 = outPtrs_.data();

  data_.processMode = kVst3Realtime;
  data_.symbolicSampleSize = kVst3Sample32;
  data_.numInputs = 1;
  data_.numOutputs = 1;
  data_.inputs = &inputBus_;
  data_.outputs = &outputBus_;
}

void StereoBlock::SetParameterChanges(Vst3IParameterChanges* input, Vst3IParameterChanges* output) {
  data_.inputParameterChanges = input;
  data_.outputParameterChanges = output;
}

void StereoBlock::SetEvents(Vst3IEventList* input, Vst3IEventList* output) {
  data_.inputEvents = input;
  data_.outputEvents = output;
}

Vst3ProcessData* StereoBlock::Data(int32_t numSamples) {
  // Not clamped: the buffers hold maxFrames_ samples per channel, so the caller must keep
  // numSamples within that.
  data_.numSamples = numSamples;
  return &data_;
}

}  // namespace marlin::testhost
