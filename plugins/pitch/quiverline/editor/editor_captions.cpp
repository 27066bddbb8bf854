// Composing and painting captions from the glyph table. Runs on the host's UI thread
// and does no font work: the table was rendered at load.
#include "plugins/pitch/quiverline/editor/editor_captions.hpp"

#include <algorithm>

#include "internal/lifetime/lifetime.hpp"

namespace quiverline {

namespace {

// Keys A … J stand for a minus followed by the digits 0 … 9.
bool isMinusDigitPair(uint8_t key) { return key >= 'A' && key <= 'J'; }

}  // namespace

const captionFont& captionTable() {
  static const captionFont& table = marlin::lifetime::KeepUntilUnload(new captionFont(loadCaptionFont()));
  return table;
}

std::string captionGlyphs(std::string_view text) {
  if (text == "Semitones") return "S";
  if (text == "Granularity") return "L";
  if (text == "Stages") return "T";
  if (text.size() > 2 && text.ends_with(" ms")) return std::string(text.substr(0, text.size() - 3)) + "q";
  if (text.size() > 1 && text[0] == '-' && text[1] >= '0' && text[1] <= '9') {
    return static_cast<char>(text[1] + 17) + std::string(text.substr(2));
  }
  return std::string(text);
}

std::vector<uint8_t> composeCaption(const captionFont& font, std::string_view keys, int32_t W, int32_t H) {
  std::vector<uint8_t> canvas(static_cast<size_t>(W) * static_cast<size_t>(H) * 3, 0);
  int64_t total = 0;
  for (char k : keys) {
    const auto key = static_cast<uint8_t>(k);
    if (key < font.size()) total += font[key].advance;
  }
  // Centred with truncating division; a caption wider than the canvas starts left of
  // it and loses the same amount on both sides.
  int64_t origin = (W - total) / 2;
  const int32_t rows = std::min(H, kCaptionCellHeight);
  for (char k : keys) {
    const auto key = static_cast<uint8_t>(k);
    // A byte without a cell cannot come from the value formats; it is skipped.
    if (key >= font.size() || font[key].pixels.empty()) continue;
    const captionGlyph& g = font[key];
    const int64_t cw = g.advance + 2;
    const int64_t from = std::max<int64_t>(0, -origin), to = std::min<int64_t>(W - origin, cw);
    for (int64_t y = 0; y < rows && from < to; ++y) {
      uint8_t* dst = &canvas[static_cast<size_t>((y * W + origin + from) * 3)];
      const uint8_t* src = &g.pixels[static_cast<size_t>((y * cw + from) * 3)];
      for (int64_t i = 0; i < (to - from) * 3; ++i) dst[i] = std::max(dst[i], src[i]);
    }
    origin += g.advance;
    // The key after a minus-digit pair is set one pixel closer.
    if (isMinusDigitPair(key)) origin -= 1;
  }
  return canvas;
}

void paintCaption(const captionFont& font, uint32_t* pixels, const caption& c) {
  const int32_t W = c.width * kCaptionScale, H = c.height * kCaptionScale;
  const std::vector<uint8_t> canvas = composeCaption(font, captionGlyphs(c.text), W, H);
  for (int32_t y = 0; y < c.height; ++y) {
    const int32_t py = c.top + y;
    if (py < 0 || py >= kPanelHeight) continue;
    for (int32_t x = 0; x < c.width; ++x) {
      const int32_t px = c.left + x;
      if (px < 0 || px >= kPanelWidth) continue;
      // The 4 × 4 box filter: the plain mean of the block, channel by channel.
      uint32_t sum[3] = {0, 0, 0};
      for (int32_t sy = 0; sy < kCaptionScale; ++sy) {
        const uint8_t* row = &canvas[(static_cast<size_t>(y * kCaptionScale + sy) * W + x * kCaptionScale) * 3];
        for (int32_t i = 0; i < kCaptionScale * 3; ++i) sum[i % 3] += row[i];
      }
      const uint32_t value = ((sum[0] / 16) << 16) | ((sum[1] / 16) << 8) | (sum[2] / 16);
      // Black means "no ink here": the dials and the background show through.
      if (value != 0) pixels[py * kPanelWidth + px] = value;
    }
  }
}

void paintCaption(uint32_t* pixels, const caption& c) { paintCaption(captionTable(), pixels, c); }

void granularPanel::paintCaptions(uint32_t* pixels) const {
  const caption captions[] = {
      {"Semitones", 8, 8, 91, 24},  {"Granularity", 168, 8, 91, 24}, {"Stages", 104, 8, 60, 24},
      {values[0], 8, 65, 91, 20},   {values[1], 176, 65, 76, 20},    {values[2], 104, 65, 60, 20},
  };
  const captionFont& font = captionTable();
  for (const caption& c : captions) paintCaption(font, pixels, c);
}

}  // namespace quiverline
