// The last step of rendering: no single-precision subnormal leaves the plug-in.
// The grain engine's output decays through subnormals after some parameter jumps;
// a host that does not flush them passes them on, and a plug-in downstream may slow
// down badly on them. Each becomes a zero of the same sign; every normal sample
// stays exactly as the engine made it.
#pragma once

#include <bit>
#include <cstdint>
#include <span>

namespace quiverline {

inline void flushSubnormals(std::span<float> samples) {
  for (float& s : samples) {
    uint32_t bits = std::bit_cast<uint32_t>(s);
    // An exponent field of zero holds the zeros and the subnormals: keep the sign.
    bits &= (bits & 0x7F800000u) == 0 ? 0x80000000u : 0xFFFFFFFFu;
    s = std::bit_cast<float>(bits);
  }
}

}  // namespace quiverline
