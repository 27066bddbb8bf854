// Painting the dials: the panel is cleared to black and each dial gets the knob
// frame for its position. Runs on the host's UI thread.
#include "plugins/pitch/quiverline/editor/editor_art.hpp"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "internal/embed/embedded.hpp"
#include "internal/lifetime/lifetime.hpp"

MARLIN_EMBEDDED(quiverlineGranularDialPNG);

namespace quiverline {

namespace {

[[noreturn]] void badStrip(const char* why) {
  std::fprintf(stderr, "marlin: Quiverline knob strip: %s\n", why);
  std::abort();
}

std::unique_ptr<dialStrip> decodeStrip(std::span<const uint8_t> png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) badStrip(image.message);
  if (image.width != static_cast<png_uint_32>(kDialSize * kDialFrames) ||
      image.height != static_cast<png_uint_32>(kDialSize)) {
    png_image_free(&image);
    badStrip("not 2340 × 36 pixels");
  }
  // libpng converts to 8-bit non-premultiplied RGBA whatever the file holds.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) badStrip(image.message);

  auto strip = std::make_unique<dialStrip>();
  const size_t stride = static_cast<size_t>(kDialSize) * kDialFrames * 4;
  for (int32_t f = 0; f < kDialFrames; ++f) {
    for (int32_t y = 0; y < kDialSize; ++y) {
      for (int32_t x = 0; x < kDialSize; ++x) {
        const uint8_t* p = &rgba[static_cast<size_t>(y) * stride + static_cast<size_t>(kDialSize * f + x) * 4];
        // Over black: each channel scaled by alpha, (c × A + 255) >> 8, which keeps
        // 255 at full alpha and 0 at none.
        const uint32_t a = p[3];
        const uint32_t r = (p[0] * a + 255) >> 8, g = (p[1] * a + 255) >> 8, b = (p[2] * a + 255) >> 8;
        (*strip)[static_cast<size_t>(f)][static_cast<size_t>(y * kDialSize + x)] = (r << 16) | (g << 8) | b;
      }
    }
  }
  return strip;
}

}  // namespace

std::span<const uint8_t> granularDialPNG() { return MARLIN_EMBEDDED_BYTES(quiverlineGranularDialPNG); }

const dialStrip& granularDialStrip() {
  static const dialStrip& strip = marlin::lifetime::KeepUntilUnload(decodeStrip(granularDialPNG()).release());
  return strip;
}

void granularPanel::paint(uint32_t* pixels) const {
  std::fill_n(pixels, kPanelPixels, 0u);
  const dialStrip& strip = granularDialStrip();
  for (size_t i = 0; i < dialLeft.size(); ++i) {
    // Frames come from positions clamped to 0 … 64; clamping again keeps a bad one
    // from reading outside the strip.
    const auto& frame = strip[static_cast<size_t>(std::clamp(frames[i], 0, kDialFrames - 1))];
    for (int32_t y = 0; y < kDialSize; ++y) {
      std::copy_n(frame.begin() + y * kDialSize, kDialSize, pixels + (kDialTop + y) * kPanelWidth + dialLeft[i]);
    }
  }
}

}  // namespace quiverline
