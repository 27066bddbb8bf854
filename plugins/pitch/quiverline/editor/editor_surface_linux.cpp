/*
 * Prepares the panel image for an X server's own pixel layout. The visual of a parent window is
 * looked up among the server's screens, and from it and the matching pixmap format a converter is
 * built with colour tables, byte shifts and a request limit. Packing a row then needs only
 * lookups, shifts and a running column count. The row length from stride is what transfer uses
 * both to place rows and to work out how many fit a request.
 */
#include "plugins/pitch/quiverline/editor/editor_surface_linux.hpp"

#include <algorithm>

namespace quiverline {

using marlin::errors::Result;

namespace {

const marlin::errors::Error& ErrNoTrueColor = marlin::errors::Fixed("Quiverline X11 parent has no TrueColor visual");
const marlin::errors::Error& ErrUnsupportedBits =
    marlin::errors::Fixed("Quiverline X11 visual has unsupported bits per pixel");
const marlin::errors::Error& ErrNoPixmapFormat = marlin::errors::Fixed("Quiverline X11 visual has no pixmap format");

}  // namespace

int64_t granularX11Pixels::stride(int32_t width) const {
  const int64_t pad = format.ScanlinePad;
  // Rounds the row's bits up to whole pad units, then turns those into bytes. For 277 pixels of 24
  // bits and a pad of 32, 6648 bits become 208 units, or 832 bytes: 831 of pixels and one of
  // padding.
  return (int64_t{width} * format.BitsPerPixel + pad - 1) / pad * (pad / 8);
}

namespace {

// One row with the byte count fixed at compile time, so the byte loop unrolls. The
// source column (x × 277) / width is stepped along instead of divided out per pixel.
template <int Bytes>
uint8_t* packPixels(const granularX11Pixels& px, uint8_t* o, const uint32_t* source, int32_t width) {
  const auto& red = px.channels[0];
  const auto& green = px.channels[1];
  const auto& blue = px.channels[2];
  uint32_t shifts[Bytes];
  for (int i = 0; i < Bytes; ++i) shifts[i] = px.shifts[i];
  int32_t column = 0;
  int32_t rest = 0;  // x × 277 − column × width
  for (int32_t x = 0; x < width; ++x) {
    const uint32_t v = source[column];
    const uint32_t pixel = red[(v >> 16) & 255] | green[(v >> 8) & 255] | blue[v & 255] | px.opaque;
    for (int i = 0; i < Bytes; ++i) *o++ = static_cast<uint8_t>(pixel >> shifts[i]);
    rest += kPanelWidth;
    // A loop, because shrinking can skip columns: at width 139 the first three pixels read columns
    // 0, 1 and 3. At width 554 rest reaches the width on every second pixel, so each column is
    // used twice.
    while (rest >= width) {
      rest -= width;
      ++column;
    }
  }
  return o;
}

}  // namespace

void granularX11Pixels::packRow(uint8_t* out, const uint32_t* source, int32_t width, int64_t rowBytes) const {
  uint8_t* end = out;
  switch (format.BitsPerPixel) {
    case 8:
      end = packPixels<1>(*this, out, source, width);
      break;
    case 16:
      end = packPixels<2>(*this, out, source, width);
      break;
    case 24:
      end = packPixels<3>(*this, out, source, width);
      break;
    case 32:
      end = packPixels<4>(*this, out, source, width);
      break;
  }
  std::fill(end, out + rowBytes, uint8_t{0});
}

Result<granularX11Pixels> granularX11Format(const xcb_setup_t* setup, const xcb_visualtype_t& visual, uint8_t depth) {
  const xcb_format_t* found = nullptr;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
    // A pad below 8 would make pad / 8 zero in stride, and with it every row length.
    if (it.data->depth == depth && it.data->scanline_pad >= 8) {
      found = it.data;
      break;
    }
  }
  if (!found) return {{}, ErrNoPixmapFormat};
  switch (found->bits_per_pixel) {
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return {{}, ErrUnsupportedBits};
  }

  granularX11Pixels px;
  px.format = {found->depth, found->bits_per_pixel, found->scanline_pad};
  // The setup counts the maximum request in units of four bytes, and 24 bytes go to the PutImage
  // header: 65535 units leave 262116 bytes for pixels.
  px.maxData = int64_t{setup->maximum_request_length} * 4 - 24;
  if (depth == 32) px.opaque = ~(visual.red_mask | visual.green_mask | visual.blue_mask);

  // Each 8-bit value rescaled, rounded to nearest, to the channel's width and shifted
  // to its lowest bit.
  const uint32_t masks[3] = {visual.red_mask, visual.green_mask, visual.blue_mask};
  for (int c = 0; c < 3; ++c) {
    const uint32_t m = masks[c];
    // A channel without bits keeps its all-zero table; going on would divide by a unit of 0.
    if (m == 0) continue;
    // Isolates the mask's lowest set bit. For a mask of 0xF800 it is 0x800 and the channel's
    // maximum is 31, so the value 128 becomes 16 and is stored as 0x8000.
    const uint32_t unit = m & (0u - m);
    for (uint32_t i = 0; i < 256; ++i) px.channels[c][i] = unit * ((m / unit * i + 127) / 255);
  }

  const int bytes = found->bits_per_pixel / 8;
  const bool msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  for (int i = 0; i < bytes; ++i) {
    // For 32 bits the shifts are 24, 16, 8, 0 with the most significant byte first, and 0, 8, 16,
    // 24 otherwise.
    px.shifts[i] = static_cast<uint32_t>(msbFirst ? found->bits_per_pixel - 8 * (i + 1) : 8 * i);
  }
  return {std::move(px), {}};
}

Result<granularX11Pixels> openGranularX11Pixels(const xcb_setup_t* setup, xcb_window_t root, uint8_t depth,
                                                xcb_visualid_t visual) {
  for (auto screens = xcb_setup_roots_iterator(setup); screens.rem; xcb_screen_next(&screens)) {
    if (screens.data->root != root) continue;
    for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem; xcb_depth_next(&depths)) {
      if (depths.data->depth != depth) continue;
      for (auto v = xcb_depth_visuals_iterator(depths.data); v.rem; xcb_visualtype_next(&v)) {
        if (v.data->visual_id == visual && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) {
          return granularX11Format(setup, *v.data, depth);
        }
      }
    }
  }
  return {{}, ErrNoTrueColor};
}

}  // namespace quiverline
