// The knob artwork: 65 frames of a dial, 36 × 36 pixels each, side by side in one
// 2340 × 36 strip. Each frame is a round cap with a pointer inside a 270° ring that
// opens at the bottom; the ring is lit clockwise from its lower-left end, not at all
// in frame 0, up to the top in frame 32 and all round in frame 64.
#pragma once

#include <cstdint>
#include <vector>

namespace knobstrip {

inline constexpr int kFrameSize = 36;
inline constexpr int kFrames = 65;
inline constexpr int kStripWidth = kFrameSize * kFrames;

// The strip as 8-bit non-premultiplied RGBA, row-major, kStripWidth × kFrameSize.
// Everything outside the ring and the cap is transparent.
std::vector<uint8_t> RenderStrip();

}  // namespace knobstrip
