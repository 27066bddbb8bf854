// The knob artwork: a strip of 65 pre-rendered dial images (art/granular_dial.png,
// made by tools/knobstrip), built into the module and decoded on first use.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "plugins/pitch/quiverline/editor/editor_panel.hpp"

namespace quiverline {

inline constexpr int32_t kDialFramePixels = kDialSize * kDialSize;

// Frame f, row y, column x at [f][y × 36 + x], as 0x00RRGGBB composited over black.
using dialStrip = std::array<std::array<uint32_t, kDialFramePixels>, kDialFrames>;

// The PNG as built into the module: 2340 × 36, 8-bit RGBA, not interlaced.
std::span<const uint8_t> granularDialPNG();

// The strip decoded from granularDialPNG on first use and kept until the module is
// unloaded. The image is part of the module, so failing to decode it is fatal.
const dialStrip& granularDialStrip();

}  // namespace quiverline
