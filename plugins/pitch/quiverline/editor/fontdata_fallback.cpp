// The caption glyph table of a build without the marlin_fonts tag: every key rendered
// from the store's Liberation Sans Regular.
#include "internal/fontstore/fallback.hpp"
#include "internal/fontstore/fontstore.hpp"
#include "plugins/pitch/quiverline/editor/editor_captions.hpp"

namespace quiverline {

namespace {

namespace fs = marlin::fontstore;

constexpr double kTitleSize = 75;  // 18.75 panel pixels once box-filtered
constexpr double kValueSize = 64;  // 16 panel pixels
constexpr fs::Colour kBackground = {0, 0, 0};

struct keyText {
  std::string text;
  double size;
};

keyText textOf(char key) {
  switch (key) {
    case 'S': return {"Semitones", kTitleSize};
    case 'L': return {"Granularity", kTitleSize};
    case 'T': return {"Stages", kTitleSize};
    case 'q': return {" ms", kValueSize};
    default: break;
  }
  if (key >= 'A' && key <= 'J') return {std::string{'-', static_cast<char>(key - 17)}, kValueSize};
  return {std::string(1, key), kValueSize};
}

}  // namespace

captionFont loadCaptionFont(fs::Store& store) {
  fs::Fallback("Quiverline");
  captionFont font;
  for (char key : kCaptionKeys) {
    const keyText k = textOf(key);
    const int32_t ascent = store.Metrics(k.size, false).Ascent;
    const int32_t advance = store.Advance(k.text, k.size, false);
    // The baseline at row `ascent`, the pen at column 0; two spare columns keep an
    // overhang past the advance.
    const std::vector<uint8_t> mask =
        store.Cell(k.text, k.size, false, advance + 2, kCaptionCellHeight, 0, ascent, 1);
    font[static_cast<uint8_t>(key)] = {advance, fs::Tint(mask, kBackground, kCaptionInk)};
  }
  return font;
}

captionFont loadCaptionFont() { return loadCaptionFont(fs::Default()); }

}  // namespace quiverline
