// The per-sample state of a grain channel as the stage kernels see it, and the
// kernels themselves; the buffer is passed to each call, so that the state holds no
// pointer into its owner. The stages are held field by field rather than record by
// record, so that the work of one sample runs over contiguous lanes.
#pragma once

#include <cstdint>

namespace marlin::tarngranular {

inline constexpr int64_t kMaxStages = 16;

struct laneState;
using stageKernel = float (*)(laneState&, float* buffer, float input);

struct laneState {
  alignas(64) double state[kMaxStages] = {};
  alignas(64) double envelope[kMaxStages] = {};
  alignas(64) int64_t offset[kMaxStages] = {};
  alignas(64) float fractional[kMaxStages] = {};
  // Where each stage reads on the next sample, (offset + next position) modulo
  // size, worked out a sample ahead by the vector kernels so that their reads need
  // not wait for it. Valid only while a vector kernel runs (see chooseKernel).
  alignas(64) int32_t index[kMaxStages] = {};
  // The weighted stage outputs of the current sample, before they are summed.
  alignas(64) double weighted[kMaxStages] = {};

  int64_t size = 0;
  int64_t count = 0;
  int64_t position = 0;
  double stageMix = 0;
  double sampleStep = 0;
  double envelopeStep = 0;

  // The kernel of the next sample, chosen by chooseKernel; vectorised is the
  // instruction set's vector kernel (none without AVX2) and vectorFrom the stage
  // count from which it beats the scalar kernel.
  stageKernel kernel = nullptr;
  stageKernel vectorised = nullptr;
  int64_t vectorFrom = kMaxStages + 1;
};

// The engine's steps as defined, one stage after the other, with a true remainder
// and carry loops. Refuses to run before the first Configure.
float processLiteral(laneState& s, float* buffer, float input);

// The same steps within the bounds that chooseKernel checks: one subtraction for
// the remainder and at most one carry per stage. The scalar kernel keeps the
// literal order and suits few stages; the vector kernels run 4 (AVX2) or 8
// (AVX-512) stages at a time.
float processScalar(laneState& s, float* buffer, float input);
float processLanes4Avx2(laneState& s, float* buffer, float input);
float processLanes8Avx512(laneState& s, float* buffer, float input);

// One carry in single precision, as the shortcut kernels take it: a drifted
// fractional above 1 loses 1, one below 0 gains 1. Returns the read point's step.
inline int64_t carryOnce(float& drifted) {
  if (drifted > 1.0f) {
    drifted -= 1.0f;
    return 1;
  }
  if (drifted < 0.0f) {
    drifted += 1.0f;
    return -1;
  }
  return 0;
}

// Whether the bounds hold within which the scalar and vector kernels take their
// shortcuts (one subtraction for the remainder, at most one carry per stage).
bool fitsShortcuts(const laneState& s);

// Picks the kernel of the next sample, and for a vector kernel works out the read
// indices it starts from.
void chooseKernel(laneState& s);

}  // namespace marlin::tarngranular
