// The stage kernels over 4 lanes with AVX2 (and FMA, which every processor with
// AVX2 has), per sample and per block, chosen at run time where available.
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
  static vd gatherAt(const double* widened, vm index, liveMask lanes) {
    return (vd)_mm256_mask_i32gather_pd(_mm256_setzero_pd(), widened, (__m128i)index, (__m256d)lanes, 8);
  }
  static vd gain(vd env, vd mix) { return plainGain<avx2>(env, mix); }
  static vd advance(vd env, vd envelopeStep) { return plainAdvance<avx2>(env, envelopeStep); }
  // a * b + c and c - a * b, each rounded once.
  static vd mulAdd(vd a, vd b, vd c) { return (vd)_mm256_fmadd_pd((__m256d)a, (__m256d)b, (__m256d)c); }
  static vd mulSubFrom(vd a, vd b, vd c) { return (vd)_mm256_fnmadd_pd((__m256d)a, (__m256d)b, (__m256d)c); }
  static void drift(vf& fractional, vm& index, vd f, vd step) { plainDrift<avx2>(fractional, index, f, step); }
  static vm fold(vm index, vm size) { return plainFold<avx2>(index, size); }
  // Four rows of four, stride doubles apart, become four columns: pairs within
  // 128-bit halves, then halves.
  static void transpose(const double* rows, int64_t stride, vd* column) {
    const __m256d r0 = _mm256_load_pd(rows);
    const __m256d r1 = _mm256_load_pd(rows + stride);
    const __m256d r2 = _mm256_load_pd(rows + 2 * stride);
    const __m256d r3 = _mm256_load_pd(rows + 3 * stride);
    const __m256d t0 = _mm256_unpacklo_pd(r0, r1);
    const __m256d t1 = _mm256_unpackhi_pd(r0, r1);
    const __m256d t2 = _mm256_unpacklo_pd(r2, r3);
    const __m256d t3 = _mm256_unpackhi_pd(r2, r3);
    column[0] = (vd)_mm256_permute2f128_pd(t0, t2, 0x20);
    column[1] = (vd)_mm256_permute2f128_pd(t1, t3, 0x20);
    column[2] = (vd)_mm256_permute2f128_pd(t0, t2, 0x31);
    column[3] = (vd)_mm256_permute2f128_pd(t1, t3, 0x31);
  }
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
