// The panel's captions: the three dial titles and the three value texts. Every text
// is made of glyph cells rendered once, at load, at four times the panel's resolution
// (the caption glyph table); painting a caption only composes cells, centres them and
// box-filters the result down to panel pixels.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "internal/fontstore/fontstore.hpp"
#include "plugins/pitch/quiverline/editor/editor_panel.hpp"

namespace quiverline {

// Supersampling per axis, and the height of every glyph cell in supersampled pixels
// (four times the 24-pixel title height).
inline constexpr int32_t kCaptionScale = 4;
inline constexpr int32_t kCaptionCellHeight = 96;

// The keys that have cells, in the order they are built: the characters of numbers,
// the titles (S, L, T), the " ms" unit (q) and the minus-digit pairs "-0" … "-9" (A … J).
inline constexpr std::string_view kCaptionKeys = "-.+0123456789eSLTqABCDEFGHIJ";

inline constexpr marlin::fontstore::Colour kCaptionInk = {222, 219, 217};

// One key's cell: RGB bytes, advance + 2 pixels wide and 96 high, row-major.
struct captionGlyph {
  int32_t advance = 0;
  std::vector<uint8_t> pixels;
};

// Cells indexed by key byte; keys without a cell have no pixels.
using captionFont = std::array<captionGlyph, 128>;

// A caption's text and its rectangle on the panel, in panel pixels.
struct caption {
  std::string_view text;
  int32_t left = 0, top = 0, width = 0, height = 0;
};

// Renders every key's cell from the store's fallback fonts, after logging once that
// Quiverline's captions use them.
captionFont loadCaptionFont(marlin::fontstore::Store& store);
captionFont loadCaptionFont();

// The process's glyph table: built by the first call and kept until the module is
// unloaded. The module's start-up makes that call, so no editor ever waits for it.
const captionFont& captionTable();

// The key string of a caption text: the titles become one key each, a trailing " ms"
// becomes q, and a leading minus with a digit becomes that pair's key (so -12 is B2).
std::string captionGlyphs(std::string_view text);

// The keys laid out centred on a W × H RGB canvas (supersampled pixels), clipped at
// its sides; each minus-digit pair moves the next key one pixel closer.
std::vector<uint8_t> composeCaption(const captionFont& font, std::string_view keys, int32_t W, int32_t H);

// Paints one caption onto the 277 × 93 panel. Pixels whose 4 × 4 block averages to
// black leave the panel as it was.
void paintCaption(const captionFont& font, uint32_t* pixels, const caption& c);
void paintCaption(uint32_t* pixels, const caption& c);

}  // namespace quiverline
