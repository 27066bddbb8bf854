// The stage kernel over 4 lanes with AVX2, chosen at run time where available.
#include <immintrin.h>

#include <cstdint>

#include "internal/tarngranular/lanes.hpp"

#pragma GCC push_options
#pragma GCC target("avx2")

#include "internal/tarngranular/lanes_kernel.hpp"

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
};

}  // namespace

namespace marlin::tarngranular {

float processLanes4Avx2(laneState& s, float* buffer, float input) {
  return processStages<avx2>(s, buffer, input);
}

}  // namespace marlin::tarngranular

#pragma GCC pop_options
