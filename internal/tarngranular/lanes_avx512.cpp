// The stage kernel over 8 lanes with AVX-512, chosen at run time where available.
#include <immintrin.h>

#include <cstdint>

#include "internal/tarngranular/lanes.hpp"

#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq,avx512bw")

#include "internal/tarngranular/lanes_kernel.hpp"

namespace {

struct avx512 {
  static constexpr int64_t width = 8;
  typedef double vd __attribute__((vector_size(64)));
  typedef int64_t vl __attribute__((vector_size(64)));
  typedef float vf __attribute__((vector_size(32)));
  typedef int32_t vm __attribute__((vector_size(32)));

  // The masked forms with every lane selected: the plain ones pass an undefined
  // operand that GCC 12 reports as uninitialised.
  static vd widen(vf v) { return (vd)_mm512_maskz_cvtps_pd(0xff, (__m256)v); }
  static vf narrow(vd v) { return (vf)_mm512_maskz_cvtpd_ps(0xff, (__m512d)v); }
  static vd gather(const float* buffer, const int32_t* at) {
    const __m256 x = _mm256_setr_ps(buffer[at[0]], buffer[at[1]], buffer[at[2]], buffer[at[3]], buffer[at[4]],
                                    buffer[at[5]], buffer[at[6]], buffer[at[7]]);
    return widen((vf)x);
  }
  static void storeIndex(int32_t* at, vl index) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm512_maskz_cvtepi64_epi32(0xff, (__m512i)index));
  }
};

}  // namespace

namespace marlin::tarngranular {

float processLanes8Avx512(laneState& s, float* buffer, float input) {
  return processStages<avx512>(s, buffer, input);
}

}  // namespace marlin::tarngranular

#pragma GCC pop_options
