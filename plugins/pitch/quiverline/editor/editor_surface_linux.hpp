// Turning the editor's 0x00RRGGBB panel image into the X server's pixel format: a
// converter built once per window from the server's setup, row packing with
// nearest-neighbour scaling, and the split of a frame into image requests that each
// fit the server's maximum request length.
#pragma once

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/editor/editor.hpp"
#include "plugins/pitch/quiverline/editor/editor_panel.hpp"

namespace quiverline {

struct granularX11PixmapFormat {
  uint8_t Depth = 0;
  uint8_t BitsPerPixel = 0;
  uint8_t ScanlinePad = 0;
};

// Fixed once the window is open, except for the row buffer.
struct granularX11Pixels {
  granularX11PixmapFormat format;
  // The most image bytes one PutImage may carry.
  int64_t maxData = 0;
  // Bits set in every pixel: the alpha bits of a 32-bit depth.
  uint32_t opaque = 0;
  // Red, green and blue: the pixel bits of each 8-bit value.
  std::array<std::array<uint32_t, 256>, 3> channels{};
  // The right shift that yields byte i of a pixel, in the server's byte order.
  std::array<uint32_t, 4> shifts{};
  // Reused by every transfer; grows, never shrinks.
  std::vector<uint8_t> packed;

  // Bytes of one row of width pixels, padded to the scanline pad.
  int64_t stride(int32_t width) const;

  // Converts one row of width pixels scaled from the 277-pixel source row, and zeroes
  // the padding up to stride.
  void packRow(uint8_t* out, const uint32_t* source, int32_t width, int64_t stride) const;

  // Packs the 277 × 93 image scaled to size and hands it over in bands of whole rows,
  // each as large as one request allows: send(y, rows, bytes, length). Sends nothing
  // when not even one row fits a request.
  template <typename Send>
  void transfer(const uint32_t* rgb, marlin::framework::editor::EditorSize size, Send&& send);
};

// The converter for a TrueColor visual at a depth, from the setup's pixmap formats,
// image byte order and maximum request length.
marlin::errors::Result<granularX11Pixels> granularX11Format(const xcb_setup_t* setup, const xcb_visualtype_t& visual,
                                                           uint8_t depth);

// The converter for a parent window: its visual must be a TrueColor visual of its
// screen at its depth.
marlin::errors::Result<granularX11Pixels> openGranularX11Pixels(const xcb_setup_t* setup, xcb_window_t root,
                                                                uint8_t depth, xcb_visualid_t visual);

template <typename Send>
void granularX11Pixels::transfer(const uint32_t* rgb, marlin::framework::editor::EditorSize size, Send&& send) {
  if (size.Width <= 0 || size.Height <= 0) return;
  const int64_t rowBytes = stride(size.Width);
  const int64_t rows = std::min<int64_t>(maxData / rowBytes, size.Height);
  if (rows <= 0) return;
  const auto bandBytes = static_cast<size_t>(rowBytes * rows);
  if (packed.size() < bandBytes) packed.resize(bandBytes);
  for (int64_t y = 0; y < size.Height; y += rows) {
    const int64_t band = std::min<int64_t>(rows, size.Height - y);
    for (int64_t r = 0; r < band; ++r) {
      const int64_t source = (y + r) * kPanelHeight / size.Height;
      packRow(packed.data() + r * rowBytes, rgb + source * kPanelWidth, size.Width, rowBytes);
    }
    send(static_cast<int32_t>(y), static_cast<int32_t>(band), packed.data(), static_cast<size_t>(rowBytes * band));
  }
}

}  // namespace quiverline
