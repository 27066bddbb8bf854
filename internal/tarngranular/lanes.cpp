#include "internal/tarngranular/lanes.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace marlin::tarngranular {

float processLiteral(laneState& s, float* buffer, float input) {
  if (s.size < 1) throw std::logic_error("tarngranular: Process before Configure");
  const int64_t size = s.size;
  buffer[s.position] = input;
  ++s.position;
  if (s.position >= size) s.position = 0;
  float out = 0.0f;
  for (int64_t i = 0; i < s.count; ++i) {
    int64_t index = (s.offset[i] + s.position) % size;
    if (index < 0) index += size;
    const double env = s.envelope[i];
    const double gain = (1.0 - std::fabs((env + env) - 1.0)) * s.stageMix;
    s.envelope[i] = s.envelopeStep + env;
    if (s.envelope[i] >= 1) s.envelope[i] -= 1;
    const double x = buffer[index];
    const double f = s.fractional[i];
    const double y = static_cast<float>((f * x) + s.state[i]);
    s.state[i] = x - (y * f);
    s.fractional[i] = static_cast<float>(s.sampleStep + f);
    out = static_cast<float>((y * gain) + static_cast<double>(out));
    while (s.fractional[i] > 1) {
      s.fractional[i] -= 1.0f;
      ++s.offset[i];
    }
    while (s.fractional[i] < 0) {
      s.fractional[i] += 1.0f;
      --s.offset[i];
    }
    if (s.offset[i] >= size) s.offset[i] = 0;
    if (s.offset[i] < 0) s.offset[i] += size;
  }
  chooseKernel(s);
  return out;
}

float processScalar(laneState& s, float* buffer, float input) {
  const int64_t size = s.size;
  buffer[s.position] = input;
  int64_t position = s.position + 1;
  if (position >= size) position = 0;
  s.position = position;
  float out = 0.0f;
  for (int64_t i = 0; i < s.count; ++i) {
    int64_t offset = s.offset[i];
    // offset is in [0, size] and position in [0, size): one subtraction is the remainder.
    int64_t index = offset + position;
    if (index >= size) index -= size;
    const double env = s.envelope[i];
    const double gain = (1.0 - std::fabs((env + env) - 1.0)) * s.stageMix;
    s.envelope[i] = s.envelopeStep + env;
    if (s.envelope[i] >= 1) s.envelope[i] -= 1;
    const double x = buffer[index];
    const double f = s.fractional[i];
    const double y = static_cast<float>((f * x) + s.state[i]);
    s.state[i] = x - (y * f);
    out = static_cast<float>((y * gain) + static_cast<double>(out));
    float drifted = static_cast<float>(s.sampleStep + f);
    offset += carryOnce(drifted);
    if (offset >= size) {
      offset = 0;
    } else if (offset < 0) {
      offset += size;
    }
    s.fractional[i] = drifted;
    s.offset[i] = offset;
  }
  return out;
}

// The shortcuts of the scalar and vector kernels hold while every offset lies in
// [0, size] and the position in [0, size) (the read index is then below 2 * size),
// and while the drift lies in [-0.75, 1] and every fractional in [-0.25, 1] (one
// carry then brings a drifted fractional back into [0, 1], so the bounds hold on
// the next sample too). All lanes are checked, since the vector kernels also run
// the lanes past the count. Only the first sample after the grain length shrank
// below stage 0's read point, and pitches more than an octave up, leave them.
bool fitsShortcuts(const laneState& s) {
  if (s.size < 1 || s.size > std::numeric_limits<int32_t>::max()) return false;
  if (!(s.sampleStep >= -0.75 && s.sampleStep <= 1)) return false;
  for (int64_t i = 0; i < kMaxStages; ++i) {
    if (s.offset[i] < 0 || s.offset[i] > s.size) return false;
    if (!(s.fractional[i] >= -0.25f && s.fractional[i] <= 1.0f)) return false;
  }
  return true;
}

void chooseKernel(laneState& s) {
  if (!fitsShortcuts(s)) {
    s.kernel = &processLiteral;
  } else if (s.vectorised == nullptr || s.count < s.vectorFrom) {
    s.kernel = &processScalar;
  } else {
    s.kernel = s.vectorised;
    const int64_t next = s.position + 1 >= s.size ? 0 : s.position + 1;
    for (int64_t i = 0; i < kMaxStages; ++i) {
      const int64_t index = s.offset[i] + next;
      s.index[i] = static_cast<int32_t>(index >= s.size ? index - s.size : index);
    }
  }
}

}  // namespace marlin::tarngranular
