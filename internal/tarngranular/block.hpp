// The block kernels: many samples of one channel, or of two channels in one pass,
// with the work arranged stage-major instead of sample by sample.
//
// Per stage, the only values carried from one sample to the next are the all-pass
// memory, the envelope phase and the read point: short chains. The one long chain of
// the per-sample engine, the ordered single-precision sum over the stages, is carried
// from stage to stage but never from sample to sample. So a block kernel first runs
// every stage over a tile of samples, keeping each stage's weighted output, and then
// sums the tile stage by stage with the samples side by side in vector lanes. The
// chains of all stages and both channels interleave, and the sum becomes vector work.
//
// Two channels that have always been configured alike (as the processor's left and
// right channels are) have equal read points, envelopes and fractionals: these depend
// only on the configuration and the number of samples, never on the audio. A pair
// then shares that work, and only the buffer reads and the all-pass filters run twice.
#pragma once

#include <cstdint>

#include "internal/tarngranular/lanes.hpp"

namespace marlin::tarngranular {

// Room past the size in a channel's widened buffer, for a vector kernel's mirror
// of the buffer's first samples.
inline constexpr int64_t kMirror = 128;

// One channel of a block call: its state, its buffer and the same samples widened
// to double, and n samples in and out. The widened samples lie at every other
// element (sample i at widened[2 * i], for at least size + kMirror samples): with
// two channels, the second side's widened is the first's plus one element, so that
// the pair's samples at one index sit side by side and one load reads both. The
// block kernels write every input sample to both and read the widened one. Input
// and output may be the same memory: every input sample of a tile is read before
// any output sample of that tile is written.
struct blockSide {
  laneState* lanes;
  float* buffer;
  double* widened;
  const float* in;
  float* out;
};

// Runs n samples of sideCount (1 or 2) channels. With two, the read points,
// envelopes and fractionals of the first channel stand for both and are copied to
// the second at the end. Preconditions: the first channel is in a steady state
// (inSteadyState), with two channels their control states are equal (sameControl)
// and their widened samples interleave as blockSide says, and each channel's
// widened samples match its buffer over the size. A kernel leaves the state
// steady, as every sample of the defined steps does from a steady state, so that
// the channel checks it only after a change of configuration.
using blockKernel = void (*)(blockSide* sides, int64_t sideCount, int64_t n);

void processBlockScalar(blockSide* sides, int64_t sideCount, int64_t n);
void processBlockAvx2(blockSide* sides, int64_t sideCount, int64_t n);
void processBlockAvx512(blockSide* sides, int64_t sideCount, int64_t n);

// Whether the block kernels may run on this state: the per-sample shortcuts hold,
// the size is at least 2, and no read point sits at size, the one value that the
// next sample folds to 0 instead of reducing it (it occurs only right after
// Configure).
bool inSteadyState(const laneState& s);

// Whether two channels' read points, envelopes, fractionals, sizes, counts, steps
// and positions are equal bit for bit, so that one can stand for both.
bool sameControl(const laneState& a, const laneState& b);

// After a block call on a pair: the second channel takes the first's control state
// (its all-pass memories stay its own).
void copyControl(const laneState& from, laneState& to);

}  // namespace marlin::tarngranular
