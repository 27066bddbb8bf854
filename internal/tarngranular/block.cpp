#include "internal/tarngranular/block.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace marlin::tarngranular {

bool inSteadyState(const laneState& s) {
  // A read index steps on by up to two and is folded back by one subtraction of the
  // size: that needs a size of at least 2, and room in 32 bits for the vector kernels.
  if (!fitsShortcuts(s) || s.size < 2 || s.size >= (int64_t{1} << 30)) return false;
  for (int64_t i = 0; i < kMaxStages; ++i) {
    if (s.offset[i] >= s.size) return false;
  }
  return true;
}

namespace {

// The bits in which two arrays differ, ORed together: no early exit and no library
// call, so that the usual case (equal, once per pair call) is a few vector XORs.
template <typename word, typename T, size_t N>
word differingBits(const T (&a)[N], const T (&b)[N]) {
  static_assert(sizeof(word) == sizeof(T));
  word bits = 0;
  for (size_t i = 0; i < N; ++i) bits |= std::bit_cast<word>(a[i]) ^ std::bit_cast<word>(b[i]);
  return bits;
}

}  // namespace

bool sameControl(const laneState& a, const laneState& b) {
  const uint64_t scalars = static_cast<uint64_t>(a.size ^ b.size) | static_cast<uint64_t>(a.count ^ b.count) |
                           static_cast<uint64_t>(a.position ^ b.position) |
                           (std::bit_cast<uint64_t>(a.stageMix) ^ std::bit_cast<uint64_t>(b.stageMix)) |
                           (std::bit_cast<uint64_t>(a.sampleStep) ^ std::bit_cast<uint64_t>(b.sampleStep)) |
                           (std::bit_cast<uint64_t>(a.envelopeStep) ^ std::bit_cast<uint64_t>(b.envelopeStep));
  return (scalars | differingBits<uint64_t>(a.envelope, b.envelope) | differingBits<uint64_t>(a.offset, b.offset) |
          differingBits<uint32_t>(a.fractional, b.fractional)) == 0;
}

void copyControl(const laneState& from, laneState& to) {
  std::memcpy(to.envelope, from.envelope, sizeof to.envelope);
  std::memcpy(to.fractional, from.fractional, sizeof to.fractional);
  std::memcpy(to.offset, from.offset, sizeof to.offset);
  std::memcpy(to.index, from.index, sizeof to.index);
  to.position = from.position;
}

namespace {

// The same arrangement as the vector kernels, one stage at a time: for processors
// without AVX2. The weighted outputs are kept stage-major, so that the sum runs
// along contiguous samples, which the compiler can vectorise as it stands.
template <int64_t channels>
void runScalar(blockSide* sides, int64_t n) {
  constexpr int64_t tile = 32;
  laneState& s = *sides[0].lanes;
  const int64_t size = s.size;
  const int64_t count = s.count;
  int64_t position = s.position;
  const double mix = s.stageMix;
  const double step = s.sampleStep;
  const double envelopeStep = s.envelopeStep;

  int64_t index[kMaxStages];
  {
    const int64_t next = position + 1 >= size ? 0 : position + 1;
    for (int64_t i = 0; i < count; ++i) {
      const int64_t at = s.offset[i] + next;
      index[i] = at >= size ? at - size : at;
    }
  }

  double weighted[channels][kMaxStages][tile];
  float sum[tile];
  for (int64_t done = 0; done < n; done += tile) {
    const int64_t m = n - done < tile ? n - done : tile;
    for (int64_t k = 0; k < m; ++k) {
      for (int64_t c = 0; c < channels; ++c) {
        const float in = sides[c].in[done + k];
        sides[c].buffer[position] = in;
        sides[c].widened[2 * position] = in;
      }
      position = position + 1 >= size ? 0 : position + 1;
      for (int64_t i = 0; i < count; ++i) {
        const double env = s.envelope[i];
        const double gain = (1.0 - std::fabs((env + env) - 1.0)) * mix;
        const double advanced = envelopeStep + env;
        s.envelope[i] = advanced >= 1 ? advanced - 1 : advanced;
        const double f = s.fractional[i];
        for (int64_t c = 0; c < channels; ++c) {
          const double x = sides[c].widened[2 * index[i]];
          double& state = sides[c].lanes->state[i];
          const double y = static_cast<float>((f * x) + state);
          state = x - (y * f);
          weighted[c][i][k] = y * gain;
        }
        float drifted = static_cast<float>(step + f);
        const int64_t moved = index[i] + 1 + carryOnce(drifted);
        s.fractional[i] = drifted;
        index[i] = moved >= size ? moved - size : moved;
      }
    }
    for (int64_t c = 0; c < channels; ++c) {
      for (int64_t k = 0; k < m; ++k) sum[k] = 0.0f;
      for (int64_t i = 0; i < count; ++i) {
        for (int64_t k = 0; k < m; ++k) sum[k] = static_cast<float>(weighted[c][i][k] + static_cast<double>(sum[k]));
      }
      for (int64_t k = 0; k < m; ++k) sides[c].out[done + k] = sum[k];
    }
  }

  s.position = position;
  const int64_t next = position + 1 >= size ? 0 : position + 1;
  for (int64_t i = 0; i < count; ++i) {
    const int64_t offset = index[i] - next;
    s.offset[i] = offset < 0 ? offset + size : offset;
  }
  for (int64_t c = 1; c < channels; ++c) copyControl(s, *sides[c].lanes);
}

}  // namespace

void processBlockScalar(blockSide* sides, int64_t sideCount, int64_t n) {
  if (sideCount == 2) return runScalar<2>(sides, n);
  runScalar<1>(sides, n);
}

}  // namespace marlin::tarngranular
