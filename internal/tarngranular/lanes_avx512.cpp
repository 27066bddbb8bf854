// The stage kernels over 8 lanes with AVX-512, per sample and per block, chosen at
// run time where available.
// x86-64 only: on other processors Channel runs the portable kernels of lanes.cpp
// and block.cpp, and this file compiles to nothing.
#if defined(__x86_64__)

#include <immintrin.h>

#include <cstdint>

#include "internal/tarngranular/block.hpp"
#include "internal/tarngranular/lanes.hpp"

#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512dq,avx512bw")

#include "internal/tarngranular/lanes_kernel.hpp"
#include "internal/tarngranular/block_kernel.hpp"

namespace {

struct avx512 {
  static constexpr int64_t width = 8;
  typedef double vd __attribute__((vector_size(64)));
  typedef int64_t vl __attribute__((vector_size(64)));
  typedef float vf __attribute__((vector_size(32)));
  typedef int32_t vm __attribute__((vector_size(32)));
  typedef double halfVector __attribute__((vector_size(32)));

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

  // The block kernel's: a tile of 64 samples, and the buffer samples at the lanes'
  // indices, widened.
  static constexpr int64_t tile = 64;
  // The lanes of the stages in use; the others read 0.
  using liveMask = __mmask8;
  static liveMask live(int64_t stages) { return static_cast<__mmask8>(stages >= 8 ? 0xff : (1u << stages) - 1); }
  // Scalar loads, joined, instead of the gather instruction: on the AMD processors
  // with AVX-512 a gather of eight doubles costs more than eight loads and the
  // shuffles together. The widened samples lie at every other element, and a
  // pair's two channels side by side (see blockSide), so that one 16-byte load
  // serves both, and the indices are read once. Only the first reads lanes are read
  // (reads is a constant, so the tests fold). Every lane's index is inside the
  // buffer, those not in use too (their offset is 0 and they drift like the
  // others), so a lane read beside a used one is harmless and only masked out.
  static constexpr bool readsByLane = true;
  template <int64_t channels>
  static void gatherAt(const double* const* widened, vm index, liveMask lanes, int64_t reads, vd* x) {
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), (__m256i)(index + index));
    const double* w = widened[0];
    const __m128d zero = _mm_setzero_pd();
    if constexpr (channels == 2) {
      // q[i] holds lane i of both channels.
      __m128d q[8];
      for (int i = 0; i < 8; ++i) q[i] = i < reads ? _mm_loadu_pd(w + at[i]) : zero;
      const vd even = join(_mm256_set_m128d(q[2], q[0]), _mm256_set_m128d(q[6], q[4]));
      const vd odd = join(_mm256_set_m128d(q[3], q[1]), _mm256_set_m128d(q[7], q[5]));
      x[0] = (vd)_mm512_maskz_unpacklo_pd(lanes, (__m512d)even, (__m512d)odd);
      x[1] = (vd)_mm512_maskz_unpackhi_pd(lanes, (__m512d)even, (__m512d)odd);
    } else {
      __m128d p[4];
      for (int i = 0; i < 4; ++i) p[i] = reads > 2 * i ? _mm_loadh_pd(_mm_load_sd(w + at[2 * i]), w + at[2 * i + 1]) : zero;
      x[0] = (vd)_mm512_maskz_mov_pd(lanes, (__m512d)join(_mm256_set_m128d(p[1], p[0]), _mm256_set_m128d(p[3], p[2])));
    }
  }
  static vd join(__m256d low, __m256d high) {
    return __builtin_shufflevector((halfVector)low, (halfVector)high, 0, 1, 2, 3, 4, 5, 6, 7);
  }
  // 2 env - 1 in one rounding: env + env is exact, so this is (env + env) - 1.
  static vd gain(vd env, vd mix) {
    const __m512d tilt = _mm512_fmsub_pd((__m512d)env, _mm512_set1_pd(2.0), _mm512_set1_pd(1.0));
    return (vd)_mm512_mul_pd(_mm512_sub_pd(_mm512_set1_pd(1.0), _mm512_abs_pd(tilt)), (__m512d)mix);
  }
  static vd advance(vd env, vd envelopeStep) { return plainAdvance<avx512>(env, envelopeStep); }
  // a * b + c and c - a * b, each rounded once.
  static vd mulAdd(vd a, vd b, vd c) { return (vd)_mm512_fmadd_pd((__m512d)a, (__m512d)b, (__m512d)c); }
  static vd mulSubFrom(vd a, vd b, vd c) { return (vd)_mm512_fnmadd_pd((__m512d)a, (__m512d)b, (__m512d)c); }
  // The carry with mask registers; up and down never hold together.
  template <carries which, bool stepOn>
  static void drift(vf& fractional, vm& index, vd f, vd step) {
    const __m256 drifted = (__m256)narrow(step + f);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256i unit = _mm256_set1_epi32(1);
    __m256 carried = drifted;
    __m256i moved = stepOn ? _mm256_add_epi32((__m256i)index, unit) : (__m256i)index;
    if constexpr (which != carries::down) {
      const __mmask8 up = _mm256_cmp_ps_mask(drifted, one, _CMP_GT_OQ);
      carried = _mm256_mask_sub_ps(carried, up, drifted, one);
      moved = _mm256_mask_add_epi32(moved, up, moved, unit);
    }
    if constexpr (which != carries::up) {
      const __mmask8 down = _mm256_cmp_ps_mask(drifted, _mm256_setzero_ps(), _CMP_LT_OQ);
      carried = _mm256_mask_add_ps(carried, down, drifted, one);
      moved = _mm256_mask_sub_epi32(moved, down, moved, unit);
    }
    fractional = (vf)carried;
    index = (vm)moved;
  }
  // Below 2 * size, an unsigned minimum with index - size folds the index.
  static vm fold(vm index, vm size) {
    return (vm)_mm256_min_epu32((__m256i)index, _mm256_sub_epi32((__m256i)index, (__m256i)size));
  }
  static void storePair(double* at, vd w, int64_t p) {
    if (p == 0) {
      __builtin_memcpy(at, &w, 2 * sizeof(double));
    } else if (p == 1) {
      _mm_store_pd(at, _mm512_maskz_extractf64x2_pd(0x3, (__m512d)w, 1));
    } else if (p == 2) {
      _mm_store_pd(at, _mm512_maskz_extractf64x2_pd(0x3, (__m512d)w, 2));
    } else {
      _mm_store_pd(at, _mm512_maskz_extractf64x2_pd(0x3, (__m512d)w, 3));
    }
  }
  static vd unpackLow(vd a, vd b) { return (vd)_mm512_maskz_unpacklo_pd(0xff, (__m512d)a, (__m512d)b); }
  static vd unpackHigh(vd a, vd b) { return (vd)_mm512_maskz_unpackhi_pd(0xff, (__m512d)a, (__m512d)b); }
};

}  // namespace

namespace marlin::tarngranular {

float processLanes8Avx512(laneState& s, float* buffer, float input) {
  return processStages<avx512>(s, buffer, input);
}

void processBlockAvx512(blockSide* sides, int64_t sideCount, int64_t n) {
  processBlockWith<avx512>(sides, sideCount, n);
}

}  // namespace marlin::tarngranular

#pragma GCC pop_options

#endif  // defined(__x86_64__)
