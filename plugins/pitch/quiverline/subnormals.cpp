#include "plugins/pitch/quiverline/subnormals.hpp"

#include <bit>
#include <cstdint>

namespace quiverline {

// A pass over every output block: with AVX2, where the CPU has it, eight samples
// at a time, which keeps the pass at a fraction of a per-cent of the engine's cost.
// Elsewhere the compiler's own vectorisation for the target (NEON on aarch64) does.
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void flushSubnormals(std::span<float> samples) {
  for (float& s : samples) {
    uint32_t bits = std::bit_cast<uint32_t>(s);
    // An exponent field of zero holds the zeros and the subnormals: keep the sign.
    bits &= (bits & 0x7F800000u) == 0 ? 0x80000000u : 0xFFFFFFFFu;
    s = std::bit_cast<float>(bits);
  }
}

}  // namespace quiverline
