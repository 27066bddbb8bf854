// The caption font store: renders text from the embedded Liberation Sans fonts with
// FreeType, hinted for whole pixels at 72 dpi so that a size in points is a size in
// pixels. Faces are made per (size, bold) on first request and kept; FreeType faces
// are not safe for concurrent use, so every face operation runs under faceMutex.
//
// The process-wide store (Default) is kept until the module is unloaded, never torn
// down by an exit handler: a host may call into the module from its own.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

namespace marlin::fontstore {

// A pixel rectangle, min inclusive and max exclusive, y growing downwards.
struct Rect {
  int32_t MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;

  int32_t Width() const { return MaxX - MinX; }
  int32_t Height() const { return MaxY - MinY; }
  bool Empty() const { return MinX >= MaxX || MinY >= MaxY; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Glyph {
  int32_t Advance = 0;  // whole pixels
  Rect Bounds;          // the image's place relative to the pen on the baseline
  std::vector<uint8_t> Coverage;  // 8-bit alpha, Bounds.Width() × Bounds.Height(); empty without image

  friend bool operator==(const Glyph&, const Glyph&) = default;
};

struct FaceMetrics {
  int32_t Ascent = 0;   // pixels above the baseline, rounded up
  int32_t Descent = 0;  // pixels below the baseline, rounded up

  friend bool operator==(const FaceMetrics&, const FaceMetrics&) = default;
};

struct Colour {
  uint8_t R = 0, G = 0, B = 0;
};

class Store {
 public:
  Store();
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Sizes are in pixels; a size that is not finite or not within (0, 16384)
  // throws std::invalid_argument.
  FaceMetrics Metrics(double size, bool bold);

  // The glyph of a character with the pen at (0, 0); a character the font lacks
  // gets the glyph of "?".
  Glyph RenderGlyph(char32_t c, double size, bool bold);

  // The sum of the advances of the text's characters (UTF-8; an invalid byte counts
  // as U+FFFD).
  int32_t Advance(std::string_view text, double size, bool bold);

  // Draws the text into the 8-bit mask of stride × rows pixels, the pen starting at
  // (x, baseline); each pixel keeps the larger of its value and the glyph's coverage,
  // and whatever falls outside the mask is clipped. Answers the total advance. A mask
  // smaller than stride × rows throws std::invalid_argument.
  int32_t Draw(std::span<uint8_t> mask, int32_t stride, int32_t rows, int32_t x, int32_t baseline,
               std::string_view text, double size, bool bold);

  // A new width × height mask with the text drawn in; with channels > 1 every byte
  // is repeated that many times (channels < 1 throws std::invalid_argument).
  std::vector<uint8_t> Cell(std::string_view text, double size, bool bold, int32_t width, int32_t height,
                            int32_t x, int32_t baseline, int32_t channels);

 private:
  struct state;
  struct face;

  // The face of (size, bold), made on first request; the caller holds faceMutex.
  face lockedFace(double size, bool bold);
  int32_t glyphAdvance(const face& f, char32_t c);

  std::mutex faceMutex;
  std::unique_ptr<state> state_;
};

// The process's store, made on first use and kept until the module is unloaded.
Store& Default();

// RGB bytes for a coverage mask: each byte a gives, channel by channel,
// (background × (255 − a) + ink × a + 127) / 255, a rounded blend.
std::vector<uint8_t> Tint(std::span<const uint8_t> mask, Colour background, Colour ink);

}  // namespace marlin::fontstore
