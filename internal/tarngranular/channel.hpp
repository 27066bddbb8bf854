// The grain engine of one audio channel: a circular buffer read by up to 16 grain
// stages at evenly spread, drifting fractional delays, each under a triangular
// window. The output is fixed bit for bit, so every value keeps the width it is
// defined with and every sum is taken in its defined order; the speed comes only
// from arranging independent work so that it can overlap, never from changing it.
#pragma once

#include <cstdint>
#include <vector>

#include "internal/tarngranular/block.hpp"
#include "internal/tarngranular/lanes.hpp"

namespace marlin::tarngranular {

// One grain voice as a record, the way owners and tests see it.
struct grainStage {
  double state = 0;      // all-pass memory: previous input minus coefficient times previous output
  double envelope = 0;   // phase of the triangular window, normally in [0, 1)
  float fractional = 0;  // fractional part of the read point, also the all-pass coefficient
  int64_t offset = 0;    // integer part of the read point, counted from the write position
};

class Channel {
 public:
  Channel();

  // The length of the buffer: the largest size Configure accepts.
  int64_t Capacity() const { return static_cast<int64_t>(buffer_.size()); }

  // Grows the buffer to exactly n samples, keeping the old samples at their indices.
  // Never shrinks. The only call that allocates.
  void Reserve(int64_t n);

  // Sets grain length (1..Capacity), stage count (1..16) and pitch in semitones.
  // Re-spreads the stages only when size or count change; a pitch change only
  // changes the drift rate. Throws std::out_of_range on a size or count outside
  // those bounds.
  void Configure(int64_t size, int64_t count, double pitch);

  // Writes one input sample and returns the sum of the active stages. Throws
  // std::logic_error before the first Configure. The plain form that the block
  // calls are checked against.
  float Process(float input) {
    widenedCurrent_ = false;
    wrote();
    steady_ = false;
    pairedWith_.to = nullptr;
    return lanes_.kernel(lanes_, buffer_.data(), input);
  }

  // Runs n samples, exactly as n calls of the per-sample form would, choosing the
  // kernel once. in and out may be the same memory. Throws std::logic_error before
  // the first Configure, unless n is 0.
  void Process(const float* in, float* out, int64_t n);

  // The same for two channels in one pass: where the two have been configured
  // alike all along (so that their read points, envelopes and fractionals are
  // equal), they share that work; otherwise each runs on its own. Either way the
  // outputs are those of the two per-sample runs. Each channel's output may be its
  // own input (processing in place).
  static void ProcessPair(Channel& left, Channel& right, const float* inLeft, const float* inRight,
                          float* outLeft, float* outRight, int64_t n);

  // Inspection of the state, for owners and tests. Stages from Count() on are zero.
  grainStage Stage(int64_t i) const;
  int64_t Size() const { return lanes_.size; }
  int64_t Count() const { return lanes_.count; }
  int64_t Position() const { return lanes_.position; }
  double StageMix() const { return lanes_.stageMix; }
  double Pitch() const { return pitch_; }
  double SampleStep() const { return lanes_.sampleStep; }
  double EnvelopeStep() const { return lanes_.envelopeStep; }
  const std::vector<float>& Buffer() const { return buffer_; }

  // The instruction set of the kernels that run the stages: at construction the
  // best the processor offers. Per sample, below a crossover stage count a scalar
  // kernel runs, from it a vector kernel (none for Baseline); per block, the set's
  // block kernel runs. Every choice gives the same output bits; tests pin each in
  // turn, and the crossover too, to check every path.
  enum class InstructionSet { Baseline, Avx2, Avx512 };
  static bool Supports(InstructionSet set);
  static InstructionSet Best();
  InstructionSet Using() const { return set_; }
  // Throws std::invalid_argument for a set the processor lacks.
  void Use(InstructionSet set);
  // The same with the crossover given: from vectorFrom stages on (1 to 17; 17
  // means never) the vector kernel runs.
  void Use(InstructionSet set, int64_t vectorFrom);

 private:
  void clearStage(int64_t i);
  void widenOwn();
  void widenPartner(const Channel& partner);
  void wrote();
  blockSide side(const float* in, float* out);
  // Returns whether the first channel's state is steady afterwards: it was (steady),
  // or the block kernel ran.
  static bool runBlock(blockSide* sides, int64_t sideCount, int64_t n, blockKernel kernel, bool steady);

  std::vector<float> buffer_;
  // The buffer's samples widened to double, which is what the block kernels read,
  // with room for their mirror past the size (see block.hpp): this channel's at the
  // even elements, and at the odd ones those of the channel it last ran with as the
  // left of a pair, so that the pair's samples at one index sit side by side. The
  // even elements are current over the size unless widenedCurrent_ is false (a
  // per-sample Process, or a pair in which this channel was the right, wrote only
  // the buffer since). The odd ones are current while the partner's stamp_ is still
  // partnerStamp_, apart from what the partner's Configure zeroed since.
  std::vector<double> widened_;
  bool widenedCurrent_ = false;
  // Names the buffer's contents: drawn afresh, unique across all channels, whenever
  // anything but Configure writes the buffer. Copies share it with their contents.
  uint64_t stamp_ = 0;
  uint64_t partnerStamp_ = 0;  // 0: the odd elements hold nobody's samples
  // The lowest index Configure zeroed since stamp_ was drawn, or kNothingZeroed.
  static constexpr int64_t kNothingZeroed = INT64_MAX;
  int64_t zeroedFrom_ = kNothingZeroed;
  // Known to be in a steady state (inSteadyState), so that a block call need not
  // check the stages again. A steady state stays steady from sample to sample (the
  // shortcuts' bounds hold on the next sample too, see lanes.cpp), so this is set
  // once a block kernel ran, and cleared by a Configure that re-spreads or changes
  // the drift, and, to keep the rule simple, by a per-sample call.
  bool steady_ = false;
  // The channel this one last ran a shared pair call with, kept while neither has
  // changed its control state since: both pointing at each other stands for
  // sameControl. Whatever changes a channel's control state other than a shared
  // pair call clears its own link, and a copy starts without one.
  struct link {
    const Channel* to = nullptr;
    link() = default;
    link(const link&) {}
    link& operator=(const link&) {
      to = nullptr;
      return *this;
    }
  };
  link pairedWith_;
  laneState lanes_;
  blockKernel block_ = &processBlockScalar;
  double pitch_ = 0;
  InstructionSet set_ = InstructionSet::Baseline;
};

}  // namespace marlin::tarngranular
