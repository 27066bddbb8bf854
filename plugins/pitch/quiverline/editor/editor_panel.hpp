// The editor's panel: its logical size, the dial layout, and the state whose change
// makes the editor repaint. Painting is split by concern: the dials from the knob
// strip (editor_art) and the captions from the glyph table (editor_captions).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quiverline {

inline constexpr int32_t kPanelWidth = 277;
inline constexpr int32_t kPanelHeight = 93;
inline constexpr int32_t kPanelPixels = kPanelWidth * kPanelHeight;

inline constexpr int32_t kDialSize = 36;
inline constexpr int32_t kDialTop = 31;
inline constexpr int32_t kDialFrames = 65;
// Left edges of the Semitones, Granularity and Stages dials, in that (parameter) order.
inline constexpr std::array<int32_t, 3> dialLeft = {32, 196, 116};

// What the editor last drew: one knob frame (0 … 64) and one value text per dial.
struct granularPanel {
  std::array<int32_t, 3> frames{};
  std::array<std::string, 3> values;

  friend bool operator==(const granularPanel&, const granularPanel&) = default;

  // Clears the 277 × 93 0x00RRGGBB image to black and draws the three knobs.
  void paint(uint32_t* pixels) const;
  // Draws the three titles and the three value texts over what paint left.
  void paintCaptions(uint32_t* pixels) const;
};

}  // namespace quiverline
