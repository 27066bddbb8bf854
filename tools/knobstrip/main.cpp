// Writes the knob strip as a PNG (8-bit RGBA, not interlaced). Run by hand after
// changing the artwork, and commit the result:
//   cmake --build build --target knob_strip
//   build/tools/knob_strip plugins/pitch/quiverline/art/granular_dial.png
#include <png.h>

#include <cstdio>
#include <vector>

#include "tools/knobstrip/knob_art.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
    return 2;
  }
  const std::vector<uint8_t> rgba = knobstrip::RenderStrip();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = knobstrip::kStripWidth;
  image.height = knobstrip::kFrameSize;
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, argv[1], 0, rgba.data(), 0, nullptr)) {
    std::fprintf(stderr, "knob_strip: %s: %s\n", argv[1], image.message);
    return 1;
  }
  return 0;
}
