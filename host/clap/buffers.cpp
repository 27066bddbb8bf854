/*
 * Owns two input and two output channels and describes them through port records that point at
 * arrays of channel pointers. Block refills one process record from these on each call and moves
 * the steady time on.
 */
#include "host/clap/buffers.hpp"

#include <stdexcept>
#include <string>

namespace marlin::testhost::clap {

StereoBuffers::StereoBuffers(uint32_t maxFrames) : maxFrames_(maxFrames) {
  for (size_t c = 0; c < 2; c++) {
    in_[c].assign(maxFrames, 0.0f);
    out_[c].assign(maxFrames, 0.0f);
    inPtrs_[c] = in_[c].data();
    outPtrs_[c] = out_[c].data();
  }
  inputPort_ = {inPtrs_.data(), nullptr, 2, 0, 0};
  outputPort_ = {outPtrs_.data(), nullptr, 2, 0, 0};
}

std::span<float> StereoBuffers::Output(int channel) {
  auto c = static_cast<size_t>(channel);
  return inPlace_ ? std::span<float>(in_[c]) : std::span<float>(out_[c]);
}

void StereoBuffers::SetInPlace(bool inPlace) {
  inPlace_ = inPlace;
  // The output port points at this array, so it follows the switch without being rebuilt.
  for (size_t c = 0; c < 2; c++) outPtrs_[c] = inPlace ? in_[c].data() : out_[c].data();
}

clap_process_t* StereoBuffers::Block(uint32_t frames, const clap_input_events_t* in, const clap_output_events_t* out) {
  if (frames > maxFrames_) {
    throw std::invalid_argument("block of " + std::to_string(frames) + " frames in buffers of " +
                                std::to_string(maxFrames_));
  }
  process_ = {steadyTime_, frames, nullptr, &inputPort_, &outputPort_, 1, 1, in ? in : noInput_.List(),
              out ? out : ownOutput_.List()};
  // A negative time stays as set; from 0, a block of 512 frames makes the next one report 512.
  if (steadyTime_ >= 0) steadyTime_ += frames;
  return &process_;
}

}  // namespace marlin::testhost::clap
