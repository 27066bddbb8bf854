// The audio side of a process call as a host builds it: one stereo input port and
// one stereo output port of 32-bit buffers, and the clap_process_t that points at
// them and at the block's event lists.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "clap/clap.h"
#include "host/clap/events.hpp"

namespace marlin::testhost::clap {

class StereoBuffers {
 public:
  // Buffers for up to maxFrames samples per channel, all zero.
  explicit StereoBuffers(uint32_t maxFrames);

  StereoBuffers(const StereoBuffers&) = delete;
  StereoBuffers& operator=(const StereoBuffers&) = delete;

  uint32_t MaxFrames() const { return maxFrames_; }
  std::span<float> Input(int channel) { return in_[static_cast<size_t>(channel)]; }
  // The output's memory: the input's own while in place.
  std::span<float> Output(int channel);

  // The port records, for tests that change channel counts, pointers or masks.
  clap_audio_buffer_t& InputPort() { return inputPort_; }
  clap_audio_buffer_t& OutputPort() { return outputPort_; }

  // Output channels on the input's memory, as a host does for an in-place pair.
  void SetInPlace(bool inPlace);
  bool InPlace() const { return inPlace_; }

  // The steady time the next block reports; -1 for a host without one.
  void SetSteadyTime(int64_t t) { steadyTime_ = t; }

  // The record of a block of frames (at most MaxFrames; throws std::invalid_argument
  // beyond). Null lists are replaced by the buffers' own: an empty input list and
  // OwnOutput. The steady time grows by frames for the next block. The record and
  // everything it points at stay valid until the next call.
  clap_process_t* Block(uint32_t frames, const clap_input_events_t* in = nullptr,
                        const clap_output_events_t* out = nullptr);

  // Where the plug-in's events go when a block is given no output list.
  OutputEvents& OwnOutput() { return ownOutput_; }

 private:
  uint32_t maxFrames_;
  std::array<std::vector<float>, 2> in_;
  std::array<std::vector<float>, 2> out_;
  std::array<float*, 2> inPtrs_{};
  std::array<float*, 2> outPtrs_{};
  clap_audio_buffer_t inputPort_{};
  clap_audio_buffer_t outputPort_{};
  bool inPlace_ = false;
  int64_t steadyTime_ = 0;
  InputEvents noInput_;
  OutputEvents ownOutput_;
  clap_process_t process_{};
};

}  // namespace marlin::testhost::clap
