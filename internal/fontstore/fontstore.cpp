/*
 * Turns UTF-8 text into 8-bit coverage masks with FreeType, using the two embedded fallback fonts.
 * Public calls take faceMutex, get a font at the wanted size from lockedFace, and then measure or
 * render glyph by glyph. Draw places rendered glyphs on a caller's mask, Cell allocates a mask
 * around Draw, and Tint colours a finished mask. The FreeType library, fonts and sizes are shared
 * state, set up on first use and kept for the store's life. A font has one active size and one
 * glyph slot, so both may be relied on only while the lock is held.
 */
#include "internal/fontstore/fontstore.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

#include "internal/fontstore/fallback.hpp"
#include "internal/lifetime/lifetime.hpp"

namespace marlin::fontstore {

namespace {

// Key of the size cache, ordered by size and then weight. NaN has no place in such an order, which
// is one reason lockedFace checks the size before any lookup.
struct faceKey {
  double size;
  bool bold;
  friend auto operator<=>(const faceKey&, const faceKey&) = default;
};

// One character from the front of a UTF-8 text, removing it. A byte that does not
// start a valid sequence (a stray continuation, an overlong form, a surrogate, or a
// value past U+10FFFF) is taken alone as U+FFFD.
char32_t nextChar(std::string_view& text) {
  // The text must not be empty. The lead byte gives the sequence length n, its payload bits, and
  // min, the smallest value that needs that length. A byte that matches no pattern leaves n at 0
  // and so fails below.
  const auto b0 = static_cast<uint8_t>(text[0]);
  size_t n = 0;
  char32_t c = 0, min = 0;
  if (b0 < 0x80) {
    text.remove_prefix(1);
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    n = 2, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, c = b0 & 0x07, min = 0x10000;
  }
  // A sequence cut off by the end of the text fails here, before any byte past the end is read.
  bool ok = n != 0 && text.size() >= n;
  for (size_t i = 1; ok && i < n; ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    ok = (b & 0xC0) == 0x80;
    c = (c << 6) | (b & 0x3F);
  }
  // For C3 A9 the payload is 3, then (3 << 6) | 0x29 = 0xE9, which is accepted. C0 80 decodes to
  // 0, below min 0x80, so it is refused as overlong.
  ok = ok && c >= min && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
  // A failure consumes a single byte, so decoding resumes at the very next one and a valid
  // character after a broken lead byte survives.
  text.remove_prefix(ok ? n : 1);
  return ok ? c : 0xFFFD;
}

// FreeType positions are 26.6 fixed point; these round them to whole pixels.
int32_t roundPixels(FT_Pos v) { return static_cast<int32_t>((v + 32) >> 6); }
// Rounds up to the next whole pixel: 64 gives 1 and 65 gives 2.
int32_t ceilPixels(FT_Pos v) { return static_cast<int32_t>((v + 63) >> 6); }

// Hinted for whole pixels with the font's own instructions, anti-aliased.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;

[[noreturn]] void freetypeFailure(const char* what, FT_Error err) {
  throw std::runtime_error(std::string("fontstore: ") + what + " failed with FreeType error " + std::to_string(err));
}

}  // namespace

struct Store::state {
  // Null until the first face request; lockedFace uses it as the mark that both fonts are loaded.
  FT_Library library = nullptr;
  // The regular and bold fallback fonts, parsed on the first face request.
  FT_Face fonts[2] = {nullptr, nullptr};
  // Sizes are added and not evicted, so the map grows with each distinct size and weight asked
  // for.
  std::map<faceKey, FT_Size> faces;

  ~state() {
    // Releasing the library releases its fonts and their sizes.
    if (library) FT_Done_FreeType(library);
  }
};

// Valid only while the caller holds faceMutex: a later lockedFace call may make another size of
// the same font active.
struct Store::face {
  FT_Face ft;  // with the requested size active
};

Store::Store() : state_(std::make_unique<state>()) {}
// Defined here, where state is a complete type, because the unique_ptr needs its destructor.
Store::~Store() = default;

// The caller must already hold faceMutex. The method loads the fonts if needed, finds or creates
// the size for this key, and makes it active before returning.
Store::face Store::lockedFace(double size, bool bold) {
  if (!std::isfinite(size) || size <= 0 || size >= 16384) {
    throw std::invalid_argument("fontstore: invalid font size " + std::to_string(size));
  }
  state& s = *state_;
  if (!s.library) {
    // A store that cannot parse the fonts it carries is broken beyond repair.
    if (FT_Error err = FT_Init_FreeType(&s.library)) freetypeFailure("initialisation", err);
    // FreeType reads the font bytes in place and does not copy them, so they have to outlive the
    // library; arrays built into the module do.
    const std::span<const uint8_t> data[2] = {LiberationSansRegular(), LiberationSansBold()};
    for (int i = 0; i < 2; ++i) {
      if (FT_Error err = FT_New_Memory_Face(s.library, data[i].data(), static_cast<FT_Long>(data[i].size()), 0,
                                            &s.fonts[i])) {
        // Rolls everything back before throwing, so that no half-loaded state is mistaken for a
        // finished one and the next request starts over.
        FT_Done_FreeType(s.library);
        s.library = nullptr;
        s.fonts[0] = s.fonts[1] = nullptr;
        freetypeFailure("parsing a fallback font", err);
      }
    }
  }
  FT_Face font = s.fonts[bold ? 1 : 0];
  const faceKey key{size, bold};
  auto it = s.faces.find(key);
  if (it == s.faces.end()) {
    FT_Size ftSize = nullptr;
    if (FT_Error err = FT_New_Size(font, &ftSize)) freetypeFailure("making a face", err);
    // 72 dots per inch makes one point one pixel.
    const auto scale = static_cast<FT_F26Dot6>(0.5 + size * 64);
    // A new size is not active by itself, and FT_Set_Char_Size changes the active one, so
    // activation has to come first. The scale is in 1/64 pixel, rounded to nearest: 12.3 × 64 =
    // 787.2 becomes 787.
    FT_Error err = FT_Activate_Size(ftSize);
    if (!err) err = FT_Set_Char_Size(font, 0, scale, 72, 72);
    if (err) {
      FT_Done_Size(ftSize);
      freetypeFailure("sizing a face", err);
    }
    // Cached only after sizing has succeeded, so a found entry is ready for use.
    it = s.faces.emplace(key, ftSize).first;
  }
  // Needed for cached sizes too, since the font may have been left at another size by an earlier
  // call.
  if (FT_Error err = FT_Activate_Size(it->second)) freetypeFailure("activating a face", err);
  return {font};
}

// Scales the font's own ascender and descender and rounds both up, so the line box is not cut
// short. FreeType gives the descender as negative below the baseline; the sign is flipped to
// return a depth.
FaceMetrics Store::Metrics(double size, bool bold) {
  std::lock_guard lock(faceMutex);
  const face f = lockedFace(size, bold);
  const FT_Fixed yScale = f.ft->size->metrics.y_scale;
  return {ceilPixels(FT_MulFix(f.ft->ascender, yScale)), ceilPixels(-FT_MulFix(f.ft->descender, yScale))};
}

// Also leaves the glyph loaded in the font's slot, which RenderGlyph builds on. The caller must
// hold faceMutex.
int32_t Store::glyphAdvance(const face& f, char32_t c) {
  FT_UInt index = FT_Get_Char_Index(f.ft, c);
  // Index 0 means the font lacks the character, and a question mark stands in. If that were
  // missing too, index 0 would load the font's missing-glyph shape.
  if (index == 0) index = FT_Get_Char_Index(f.ft, U'?');
  if (FT_Error err = FT_Load_Glyph(f.ft, index, kLoadFlags)) freetypeFailure("loading a glyph", err);
  return roundPixels(f.ft->glyph->advance.x);
}

Glyph Store::RenderGlyph(char32_t c, double size, bool bold) {
  std::lock_guard lock(faceMutex);
  const face f = lockedFace(size, bold);
  Glyph g;
  // Has to precede the rendering: this call is what loads the glyph into the slot.
  g.Advance = glyphAdvance(f, c);
  FT_GlyphSlot slot = f.ft->glyph;
  if (FT_Error err = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) freetypeFailure("rendering a glyph", err);
  const FT_Bitmap& bm = slot->bitmap;
  const auto width = static_cast<int32_t>(bm.width), rows = static_cast<int32_t>(bm.rows);
  // FreeType measures bitmap_top upwards from the baseline, while rows here run downwards, hence
  // the minus. A top of 9 with 12 rows gives MinY -9 and MaxY 3.
  g.Bounds = {slot->bitmap_left, -slot->bitmap_top, slot->bitmap_left + width, -slot->bitmap_top + rows};
  // A blank glyph such as a space ends here with its advance set and no coverage.
  if (g.Bounds.Empty() || bm.buffer == nullptr) return g;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.num_grays != 256) {
    throw std::runtime_error("fontstore: glyph image is not 8-bit coverage");
  }
  // Rows are packed without padding, whatever the pitch of FreeType's bitmap, so Draw can index by
  // width alone.
  g.Coverage.resize(static_cast<size_t>(width) * static_cast<size_t>(rows));
  for (int32_t y = 0; y < rows; ++y) {
    // The pitch is negative for images stored bottom row first.
    const uint8_t* src = bm.pitch >= 0 ? bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch
                                       : bm.buffer + static_cast<ptrdiff_t>(rows - 1 - y) * -bm.pitch;
    std::copy_n(src, width, g.Coverage.begin() + static_cast<ptrdiff_t>(y) * width);
  }
  return g;
}

// Adds up the rounded advances glyph by glyph, with no kerning. Draw moves its pen by the same
// values, so this measures the text as Draw will set it.
int32_t Store::Advance(std::string_view text, double size, bool bold) {
  std::lock_guard lock(faceMutex);
  const face f = lockedFace(size, bold);
  int32_t total = 0;
  while (!text.empty()) total += glyphAdvance(f, nextChar(text));
  return total;
}

int32_t Store::Draw(std::span<uint8_t> mask, int32_t stride, int32_t rows, int32_t x, int32_t baseline,
                    std::string_view text, double size, bool bold) {
  // The stride doubles as the mask's width for clipping. Negative values are refused before the
  // casts, which would turn them into huge sizes.
  if (stride < 0 || rows < 0 || mask.size() < static_cast<size_t>(stride) * static_cast<size_t>(rows)) {
    throw std::invalid_argument("fontstore: mask smaller than its stride × rows");
  }
  int64_t pen = x;
  while (!text.empty()) {
    const Glyph g = RenderGlyph(nextChar(text), size, bold);
    // The glyph's rectangle on the mask, clipped to it; positions in 64 bits so that
    // no pen or baseline overflows.
    const int64_t left = pen + g.Bounds.MinX, top = int64_t{baseline} + g.Bounds.MinY;
    const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(pen + g.Bounds.MaxX, stride);
    const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(int64_t{baseline} + g.Bounds.MaxY, rows);
    // A glyph wholly outside the mask leaves an empty range, so the loops do nothing, yet the pen
    // still moves on.
    if (!g.Coverage.empty()) {
      for (int64_t my = y0; my < y1; ++my) {
        for (int64_t mx = x0; mx < x1; ++mx) {
          uint8_t& m = mask[static_cast<size_t>(my * stride + mx)];
          // Keeps the larger coverage where glyphs overlap or the mask already holds something:
          // 200 over 120 stays 200. Adding could wrap past 255.
          m = std::max(m, g.Coverage[static_cast<size_t>((my - top) * g.Bounds.Width() + (mx - left))]);
        }
      }
    }
    pen += g.Advance;
  }
  // The distance the pen travelled from x, including glyphs that were clipped away.
  return static_cast<int32_t>(pen - x);
}

std::vector<uint8_t> Store::Cell(std::string_view text, double size, bool bold, int32_t width, int32_t height,
                                 int32_t x, int32_t baseline, int32_t channels) {
  // Checked before the allocation, where a negative size would become enormous once cast.
  if (width < 0 || height < 0 || channels < 1) throw std::invalid_argument("fontstore: invalid cell shape");
  std::vector<uint8_t> mask(static_cast<size_t>(width) * static_cast<size_t>(height));
  Draw(mask, width, height, x, baseline, text, size, bold);
  if (channels == 1) return mask;
  std::vector<uint8_t> out(mask.size() * static_cast<size_t>(channels));
  for (size_t i = 0; i < mask.size(); ++i) {
    // Repeats a pixel's coverage across its channels, interleaved: the mask {0, 255} with 3
    // channels becomes 0, 0, 0, 255, 255, 255.
    std::fill_n(out.begin() + static_cast<ptrdiff_t>(i * static_cast<size_t>(channels)), channels, mask[i]);
  }
  return out;
}

// The shared store is made on the first call; the language makes initialisation of a local static
// happen once even with concurrent callers.
Store& Default() {
  static Store& store = lifetime::KeepUntilUnload(new Store);
  return store;
}

std::vector<uint8_t> Tint(std::span<const uint8_t> mask, Colour background, Colour ink) {
  std::vector<uint8_t> out(mask.size() * 3);
  const uint32_t bg[3] = {background.R, background.G, background.B};
  const uint32_t fg[3] = {ink.R, ink.G, ink.B};
  for (size_t i = 0; i < mask.size(); ++i) {
    const uint32_t a = mask[i];
    // Blends in integers, with 127 added to round to nearest. Coverage 0 gives the background
    // exactly and 255 the ink; ink 200 over background 0 at coverage 128 gives (25600 + 127) / 255
    // = 100.
    for (size_t c = 0; c < 3; ++c) out[i * 3 + c] = static_cast<uint8_t>((bg[c] * (255 - a) + fg[c] * a + 127) / 255);
  }
  return out;
}

}  // namespace marlin::fontstore
