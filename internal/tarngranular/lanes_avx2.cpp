// The stage kernels over 4 lanes with AVX2 (and FMA, which every processor with
// AVX2 has), per sample and per block, chosen at run time where available.
// x86-64 only: on other processors Channel runs the portable kernels of lanes.cpp
// and block.cpp, and this file compiles to nothing.
#if defined(__x86_64__)

#include <immintrin.h>

#include <cstdint>

#include "internal/tarngranular/block.hpp"
#include "internal/tarngranular/lanes.hpp"

#pragma GCC push_options
#pragma GCC target("avx2,fma")

#include "internal/tarngranular/lanes_kernel.hpp"
#include "internal/tarngranular/block_kernel.hpp"

namespace {

struct avx2 {
  static constexpr int64_t width = 4;
  typedef double vd __attribute__((vector_size(32)));
  typedef int64_t vl __attribute__((vector_size(32)));
  typedef float vf __attribute__((vector_size(16)));
  typedef int32_t vm __attribute__((vector_size(16)));

  static vd widen(vf v) { return (vd)_mm256_cvtps_pd((__m128)v); }
  static vf narrow(vd v) { return (vf)_mm256_cvtpd_ps((__m256d)v); }
  static vd gather(const float* buffer, const int32_t* at) {
    return (vd)_mm256_cvtps_pd(_mm_setr_ps(buffer[at[0]], buffer[at[1]], buffer[at[2]], buffer[at[3]]));
  }
  static void storeIndex(int32_t* at, vl index) {
    // The low halves of the four 64-bit lanes, gathered into the low 128 bits.
    const __m256i low = _mm256_permutevar8x32_epi32((__m256i)index, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
    _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(low));
  }

  // The block kernel's: a tile of 16 samples, and the buffer samples at the lanes'
  // indices, widened.
  static constexpr int64_t tile = 16;
  // The gather merges into its destination. Its lanes are those of the stages in
  // use (the others read 0): a mask the compiler cannot see through, so that it
  // keeps the zeroed destination instead of one that would make the gather wait
  // for whatever the register held before.
  using liveMask = vl;
  static liveMask live(int64_t stages) {
    const vl lane = {0, 1, 2, 3};
    return lane < (stages < 4 ? stages : 4);
  }
  static constexpr bool readsByLane = false;
  // The widened samples lie at every other element.
  template <int64_t channels>
  static void gatherAt(const double* const* widened, vm index, liveMask lanes, int64_t, vd* x) {
    const __m128i at = (__m128i)(index + index);
    for (int64_t c = 0; c < channels; ++c) {
      x[c] = (vd)_mm256_mask_i32gather_pd(_mm256_setzero_pd(), widened[c], at, (__m256d)lanes, 8);
    }
  }
  static vd gain(vd env, vd mix) { return plainGain<avx2>(env, mix); }
  static vd advance(vd env, vd envelopeStep) { return plainAdvance<avx2>(env, envelopeStep); }
  // a * b + c and c - a * b, each rounded once.
  static vd mulAdd(vd a, vd b, vd c) { return (vd)_mm256_fmadd_pd((__m256d)a, (__m256d)b, (__m256d)c); }
  static vd mulSubFrom(vd a, vd b, vd c) { return (vd)_mm256_fnmadd_pd((__m256d)a, (__m256d)b, (__m256d)c); }
  template <carries which, bool stepOn>
  static void drift(vf& fractional, vm& index, vd f, vd step) {
    plainDrift<avx2, which, stepOn>(fractional, index, f, step);
  }
  static vm fold(vm index, vm size) { return plainFold<avx2>(index, size); }
  static void storePair(double* at, vd w, int64_t p) {
    _mm_store_pd(at, p == 0 ? _mm256_castpd256_pd128((__m256d)w) : _mm256_extractf128_pd((__m256d)w, 1));
  }
  static vd unpackLow(vd a, vd b) { return (vd)_mm256_unpacklo_pd((__m256d)a, (__m256d)b); }
  static vd unpackHigh(vd a, vd b) { return (vd)_mm256_unpackhi_pd((__m256d)a, (__m256d)b); }
};

}  // namespace

namespace marlin::tarngranular {

float processLanes4Avx2(laneState& s, float* buffer, float input) {
  return processStages<avx2>(s, buffer, input);
}

void processBlockAvx2(blockSide* sides, int64_t sideCount, int64_t n) {
  processBlockWith<avx2>(sides, sideCount, n);
}

}  // namespace marlin::tarngranular

#pragma GCC pop_options

#endif  // defined(__x86_64__)
