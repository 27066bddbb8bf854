// The pixel converter and the transfer of a frame, from server setups written out in
// the protocol's own layout: no X server needed.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>
#include <string>
#include <vector>

#include "plugins/pitch/quiverline/editor/editor_surface_linux.hpp"

namespace quiverline {
namespace {

// Lays out X11 connection setup blocks in memory, so that the pixel converter can be checked
// against many server formats, and records what a frame transfer would send. A test fills in the
// formats and depths of a ServerSetup, build() turns them into bytes, and converter() opens the
// pixel converter on the result. The packing tests then compare colours or rows byte by byte,
// while transfer() rebuilds a whole frame from the bands its callback receives. The setups and
// lookups agree on visual 0x21 under this root window.
constexpr xcb_window_t kRoot = 0x100;

struct Visual {
  xcb_visualid_t id;
  uint8_t cls;
  uint32_t red, green, blue;
};

struct Depth {
  uint8_t depth;
  std::vector<Visual> visuals;
};

// A connection setup block with one screen, laid out as the server sends it.
struct ServerSetup {
  // Counted in units of four bytes, as X11 does: 65535 allows a request of 262140 bytes.
  uint16_t maxRequest = 65535;
  uint8_t byteOrder = XCB_IMAGE_ORDER_LSB_FIRST;
  std::vector<xcb_format_t> formats;
  std::vector<Depth> depths;

  // Owns the memory that build() returns a pointer into, so the setup has to outlive the use of
  // that pointer.
  std::vector<uint8_t> bytes;

  // Appends the object's raw bytes. This gives the wire layout because the xcb structs mirror the
  // protocol, padding included; it suits plain structs without pointers.
  template <typename T>
  void put(const T& v) {
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    bytes.insert(bytes.end(), p, p + sizeof v);
  }

  const xcb_setup_t* build() {
    // Starting over keeps a second build() from appending to the first block; it also invalidates
    // the pointer returned earlier.
    bytes.clear();
    xcb_setup_t s{};
    s.status = 1;
    s.protocol_major_version = 11;
    // xcb steps over the vendor name by this length, rounded up to four bytes, to find the pixmap
    // formats. It must match the characters put after the header; four need no padding.
    s.vendor_len = 4;
    s.maximum_request_length = maxRequest;
    s.roots_len = 1;
    s.pixmap_formats_len = static_cast<uint8_t>(formats.size());
    s.image_byte_order = byteOrder;
    put(s);
    put(std::array<char, 4>{'t', 'e', 's', 't'});
    for (const auto& f : formats) put(f);
    xcb_screen_t screen{};
    screen.root = kRoot;
    // The xcb iterators walk the block by its counts, so this one must equal the number of depth
    // records that follow the screen.
    screen.allowed_depths_len = static_cast<uint8_t>(depths.size());
    put(screen);
    for (const auto& d : depths) {
      xcb_depth_t depth{};
      depth.depth = d.depth;
      // The next depth is found by stepping over this many visuals; a wrong count would make later
      // records be read from the wrong place.
      depth.visuals_len = static_cast<uint16_t>(d.visuals.size());
      put(depth);
      for (const auto& v : d.visuals) {
        xcb_visualtype_t vt{};
        vt.visual_id = v.id;
        vt._class = v.cls;
        vt.bits_per_rgb_value = 8;
        vt.red_mask = v.red;
        vt.green_mask = v.green;
        vt.blue_mask = v.blue;
        put(vt);
      }
    }
    return reinterpret_cast<const xcb_setup_t*>(bytes.data());
  }
};

xcb_format_t format(uint8_t depth, uint8_t bpp, uint8_t pad) { return {depth, bpp, pad, {}}; }

constexpr uint8_t kTrueColor = XCB_VISUAL_CLASS_TRUE_COLOR;

std::string hex(const std::vector<uint8_t>& b) {
  std::string out;
  // Two digits, a space and the terminating null fill the buffer exactly.
  char buf[4];
  for (uint8_t v : b) {
    std::snprintf(buf, sizeof buf, "%02X ", v);
    out += buf;
  }
  // Drops the space after the last byte; the check is needed because pop_back on an empty string
  // is undefined.
  if (!out.empty()) out.pop_back();
  return out;
}

// The bytes one source colour packs to.
std::vector<uint8_t> packOne(const granularX11Pixels& px, uint32_t rgb) {
  const int64_t stride = px.stride(1);
  // The 0xAA fill exposes bytes the packer leaves unwritten: an expected unused byte of 00 would
  // read AA.
  std::vector<uint8_t> out(static_cast<size_t>(stride), 0xAA);
  std::vector<uint32_t> row(kPanelWidth, rgb);
  px.packRow(out.data(), row.data(), 1, stride);
  // Cuts off the scanline padding. At 16 bits per pixel and a 32-bit pad the stride is 4 bytes, of
  // which 2 belong to the pixel.
  out.resize(px.format.BitsPerPixel / 8);
  return out;
}

// Opens the converter for visual 0x21, which the setup must list under the given depth. The setup
// is not const because build() writes into it.
granularX11Pixels converter(ServerSetup& s, uint8_t depth) {
  auto px = openGranularX11Pixels(s.build(), kRoot, depth, 0x21);
  // EXPECT rather than ASSERT, since gtest's fatal assertions cannot be used in a function that
  // returns a value.
  EXPECT_FALSE(px.err) << px.err.Message();
  return std::move(px.value);
}

// The expected strings list bytes in memory order. For 332 grey, 128 scales to (7 × 128 + 127) /
// 255 = 4 in red and green and to (3 × 128 + 127) / 255 = 2 in blue, so the pixel is 4 << 5 | 4 <<
// 2 | 2 = 0x92. In the 10-bit case blue 1 becomes (1023 + 127) / 255 = 4.
TEST(X11Pixels, PacksEachServerFormat) {
  struct {
    const char* name;
    uint8_t depth, bpp, order;
    uint32_t red, green, blue;
    uint32_t rgb;
    const char* want;
  } cases[] = {
      {"depth 24 in 32 bits, white", 24, 32, XCB_IMAGE_ORDER_LSB_FIRST, 0xFF0000, 0xFF00, 0xFF, 0xFFFFFF, "FF FF FF 00"},
      {"depth 24 in 32 bits", 24, 32, XCB_IMAGE_ORDER_LSB_FIRST, 0xFF0000, 0xFF00, 0xFF, 0x123456, "56 34 12 00"},
      {"depth 32 sets alpha", 32, 32, XCB_IMAGE_ORDER_LSB_FIRST, 0xFF0000, 0xFF00, 0xFF, 0xFFFFFF, "FF FF FF FF"},
      {"depth 32 black", 32, 32, XCB_IMAGE_ORDER_LSB_FIRST, 0xFF0000, 0xFF00, 0xFF, 0, "00 00 00 FF"},
      {"depth 32 MSBFirst", 32, 32, XCB_IMAGE_ORDER_MSB_FIRST, 0xFF0000, 0xFF00, 0xFF, 0x123456, "FF 12 34 56"},
      {"depth 24 MSBFirst", 24, 32, XCB_IMAGE_ORDER_MSB_FIRST, 0xFF0000, 0xFF00, 0xFF, 0x123456, "00 12 34 56"},
      {"BGR masks", 24, 32, XCB_IMAGE_ORDER_LSB_FIRST, 0xFF, 0xFF00, 0xFF0000, 0x123456, "12 34 56 00"},
      {"24 bits per pixel", 24, 24, XCB_IMAGE_ORDER_LSB_FIRST, 0xFF0000, 0xFF00, 0xFF, 0x123456, "56 34 12"},
      {"24 bits per pixel MSBFirst", 24, 24, XCB_IMAGE_ORDER_MSB_FIRST, 0xFF0000, 0xFF00, 0xFF, 0x123456,
       "12 34 56"},
      {"565 red 255", 16, 16, XCB_IMAGE_ORDER_LSB_FIRST, 0xF800, 0x07E0, 0x001F, 0xFF0000, "00 F8"},
      {"565 red 128 is 16 of 31", 16, 16, XCB_IMAGE_ORDER_LSB_FIRST, 0xF800, 0x07E0, 0x001F, 0x800000, "00 80"},
      {"565 green 128 is 32 of 63", 16, 16, XCB_IMAGE_ORDER_LSB_FIRST, 0xF800, 0x07E0, 0x001F, 0x008000, "00 04"},
      {"565 MSBFirst", 16, 16, XCB_IMAGE_ORDER_MSB_FIRST, 0xF800, 0x07E0, 0x001F, 0xFF0000, "F8 00"},
      {"332 grey", 8, 8, XCB_IMAGE_ORDER_LSB_FIRST, 0xE0, 0x1C, 0x03, 0x808080, "92"},
      {"332 white", 8, 8, XCB_IMAGE_ORDER_LSB_FIRST, 0xE0, 0x1C, 0x03, 0xFFFFFF, "FF"},
      {"10-bit channels", 30, 32, XCB_IMAGE_ORDER_LSB_FIRST, 0x3FF00000, 0xFFC00, 0x3FF, 0xFF0001,
       "04 00 F0 3F"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    ServerSetup s;
    s.byteOrder = tc.order;
    // The depth 1 entry comes first, so a lookup that took the first format instead of matching
    // the depth would fail.
    s.formats = {format(1, 1, 32), format(tc.depth, tc.bpp, 32)};
    s.depths = {{tc.depth, {{0x21, kTrueColor, tc.red, tc.green, tc.blue}}}};
    granularX11Pixels px = converter(s, tc.depth);
    EXPECT_EQ(hex(packOne(px, tc.rgb)), tc.want);
  }
}

// Table entries are already shifted to their mask, so a pixel can be formed by combining three
// lookups. Red 128 scales to (31 × 128 + 127) / 255 = 16 and moves up 11 bits, which is the factor
// 2048.
TEST(X11Pixels, ChannelTablesRoundToTheChannelWidth) {
  ServerSetup s;
  s.formats = {format(16, 16, 32)};
  s.depths = {{16, {{0x21, kTrueColor, 0xF800, 0x07E0, 0x001F}}}};
  granularX11Pixels px = converter(s, 16);
  EXPECT_EQ(px.channels[0][128], 16u * 2048);
  EXPECT_EQ(px.channels[0][255], 0xF800u);
  EXPECT_EQ(px.channels[1][255], 0x07E0u);
  EXPECT_EQ(px.channels[2][4], 0u);  // (31 × 4 + 127) / 255 = 0
  EXPECT_EQ(px.channels[2][5], 1u);  // (31 × 5 + 127) / 255 = 1
  // The three 565 masks cover all 16 bits, which leaves no spare bits to set as alpha.
  EXPECT_EQ(px.opaque, 0u);
  // A PutImage request starts with a 24-byte header, so the largest request leaves 262140 − 24 =
  // 262116 bytes for pixels.
  EXPECT_EQ(px.maxData, 65535 * 4 - 24);
}

// A mask of 0 has neither a width to scale to nor a position to shift to; full green must then add
// nothing to the pixel.
TEST(X11Pixels, ZeroMaskChannelsStayDark) {
  ServerSetup s;
  s.formats = {format(24, 32, 32)};
  s.depths = {{24, {{0x21, kTrueColor, 0xFF0000, 0, 0xFF}}}};
  granularX11Pixels px = converter(s, 24);
  EXPECT_EQ(hex(packOne(px, 0x00FF00)), "00 00 00 00");
}

TEST(X11Pixels, RefusesParentsItCannotDrawInto) {
  struct {
    const char* name;
    std::vector<xcb_format_t> formats;
    Depth depth;
    // The depth asked for, which may differ from the one the setup lists for the visual.
    uint8_t askDepth;
    xcb_window_t root;
    const char* want;
  } cases[] = {
      {"PseudoColor", {format(8, 8, 32)}, {8, {{0x21, XCB_VISUAL_CLASS_PSEUDO_COLOR, 0, 0, 0}}}, 8, kRoot,
       "Quiverline X11 parent has no TrueColor visual"},
      {"DirectColor", {format(24, 32, 32)}, {24, {{0x21, XCB_VISUAL_CLASS_DIRECT_COLOR, 0xFF0000, 0xFF00, 0xFF}}},
       24, kRoot, "Quiverline X11 parent has no TrueColor visual"},
      {"visual of another depth", {format(24, 32, 32)}, {24, {{0x21, kTrueColor, 0xFF0000, 0xFF00, 0xFF}}}, 32,
       kRoot, "Quiverline X11 parent has no TrueColor visual"},
      {"another screen's root", {format(24, 32, 32)}, {24, {{0x21, kTrueColor, 0xFF0000, 0xFF00, 0xFF}}}, 24,
       kRoot + 1, "Quiverline X11 parent has no TrueColor visual"},
      {"no pixmap format", {format(16, 16, 32)}, {24, {{0x21, kTrueColor, 0xFF0000, 0xFF00, 0xFF}}}, 24, kRoot,
       "Quiverline X11 visual has no pixmap format"},
      {"a pad below 8 is no format", {format(24, 32, 4)}, {24, {{0x21, kTrueColor, 0xFF0000, 0xFF00, 0xFF}}}, 24,
       kRoot, "Quiverline X11 visual has no pixmap format"},
      {"4 bits per pixel", {format(4, 4, 8)}, {4, {{0x21, kTrueColor, 0x8, 0x6, 0x1}}}, 4, kRoot,
       "Quiverline X11 visual has unsupported bits per pixel"},
  };
  for (auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    ServerSetup s;
    s.formats = tc.formats;
    s.depths = {tc.depth};
    auto px = openGranularX11Pixels(s.build(), tc.root, tc.askDepth, 0x21);
    // Stops here if the parent was accepted, as there would be no error message to compare.
    ASSERT_TRUE(px.err);
    EXPECT_EQ(px.err.Message(), tc.want);
  }
}

// The buffer starts out as 0xAA, so the three zeros at the end prove that packRow wrote the
// padding itself.
TEST(X11Pixels, RowsArePaddedToTheScanlinePadWithZeros) {
  ServerSetup s;
  s.formats = {format(24, 24, 32)};
  s.depths = {{24, {{0x21, kTrueColor, 0xFF0000, 0xFF00, 0xFF}}}};
  granularX11Pixels px = converter(s, 24);
  ASSERT_EQ(px.stride(3), 12);  // 9 bytes of pixels padded to 32 bits
  std::vector<uint8_t> out(12, 0xAA);
  std::vector<uint32_t> row(kPanelWidth, 0xFFFFFF);
  px.packRow(out.data(), row.data(), 3, 12);
  EXPECT_EQ(hex(out), "FF FF FF FF FF FF FF FF FF 00 00 00");
}

// A frame whose every pixel names its own source column and row, as the server
// would receive it.
struct Frame {
  struct Band {
    int32_t y, rows;
    // Size of the band's pixel data in bytes.
    size_t length;
  };
  std::vector<Band> bands;
  std::vector<uint32_t> pixels;  // the received frame, source coordinates as y << 12 | x
};

// Runs a numbered panel image through the converter at the given size and puts the received bands
// back together. With 8-bit channels and LSB first order, a packed pixel read back on a
// little-endian machine equals its source value.
Frame transfer(uint16_t maxRequest, marlin::framework::editor::EditorSize size) {
  ServerSetup s;
  s.maxRequest = maxRequest;
  s.formats = {format(24, 32, 32)};
  s.depths = {{24, {{0x21, kTrueColor, 0xFF0000, 0xFF00, 0xFF}}}};
  granularX11Pixels px = converter(s, 24);
  // Source pixel (x, y) holds the colour y << 12 | x, which the identity tables keep.
  std::vector<uint32_t> rgb(kPanelPixels);
  for (int32_t y = 0; y < kPanelHeight; ++y) {
    // Twelve bits hold any column, and the largest value, 92 << 12 | 276, still fits in the 24
    // colour bits.
    for (int32_t x = 0; x < kPanelWidth; ++x) rgb[y * kPanelWidth + x] = static_cast<uint32_t>(y << 12 | x);
  }
  Frame f;
  // No packed pixel can have this value, because depth 24 leaves the top byte 0; it marks pixels
  // that were not received.
  f.pixels.assign(static_cast<size_t>(size.Width) * size.Height, 0xFFFFFFFF);
  px.transfer(rgb.data(), size, [&](int32_t y, int32_t rows, const uint8_t* data, size_t length) {
    f.bands.push_back({y, rows, length});
    for (int32_t r = 0; r < rows; ++r) {
      // Rows lie width × 4 bytes apart without padding, since 32-bit pixels already end on the
      // 32-bit pad.
      std::memcpy(&f.pixels[static_cast<size_t>(y + r) * size.Width], data + r * size.Width * 4,
                  static_cast<size_t>(size.Width) * 4);
    }
  });
  return f;
}

TEST(X11Transfer, ScalesByNearestNeighbour) {
  struct {
    int32_t w, h;
  } sizes[] = {{277, 93}, {139, 47}, {554, 186}, {416, 140}, {2216, 744}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(::testing::Message() << w << "x" << h);
    Frame f = transfer(65535, {w, h});
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        // The division rounds down. At width 416, columns 0, 1 and 2 come from source columns 0,
        // 277 / 416 = 0 and 554 / 416 = 1.
        const uint32_t want = static_cast<uint32_t>((y * 93 / h) << 12 | (x * 277 / w));
        ASSERT_EQ(f.pixels[static_cast<size_t>(y) * w + x], want) << x << "," << y;
      }
    }
  }
  // Half size drops every other source column and row after the first.
  Frame half = transfer(65535, {139, 47});
  for (int32_t i : {0, 1, 2, 3, 4}) {
    // The low 12 bits give the source column, the bits above them the row. For i = 2 the column is
    // 2 × 277 / 139 = 3.
    EXPECT_EQ(half.pixels[static_cast<size_t>(i)] & 0xFFF, uint32_t(i == 0 ? 0 : 2 * i - 1));
    EXPECT_EQ(half.pixels[static_cast<size_t>(i) * 139] >> 12, uint32_t(i == 0 ? 0 : 2 * i - 1));
  }
  // Double size shows every source pixel as a 2 × 2 block.
  Frame twice = transfer(65535, {554, 186});
  for (int32_t y = 0; y < 186; ++y) {
    for (int32_t x = 0; x < 554; ++x) {
      ASSERT_EQ(twice.pixels[static_cast<size_t>(y) * 554 + x], static_cast<uint32_t>((y / 2) << 12 | (x / 2)));
    }
  }
}

TEST(X11Transfer, SplitsAFrameIntoBandsThatFitARequest) {
  // 1108 bytes a row; (1114 × 4 − 24) / 1108 = 4 rows a request.
  Frame f = transfer(1114, {277, 93});
  // 23 bands of 4 rows carry 92 rows, and a last band carries the one left over.
  ASSERT_EQ(f.bands.size(), 24u);
  int32_t next = 0;
  for (const auto& b : f.bands) {
    // Bands must arrive from top to bottom without gap or overlap.
    EXPECT_EQ(b.y, next);
    EXPECT_EQ(b.length, static_cast<size_t>(b.rows) * 1108);
    EXPECT_LE(b.length, size_t{1114 * 4 - 24});
    next += b.rows;
  }
  EXPECT_EQ(next, 93);
  EXPECT_EQ(f.bands.back().rows, 1);
  for (uint32_t p : f.pixels) ASSERT_NE(p, 0xFFFFFFFFu) << "a row was left out";

  // The whole frame is 93 × 1108 = 103044 bytes, well below the 262116 a request can carry.
  EXPECT_EQ(transfer(65535, {277, 93}).bands.size(), 1u);
  EXPECT_EQ(transfer(65535, {2216, 744}).bands.size(), 26u);  // 29 rows of 8864 bytes each
}

// No whole row fits, so the callback must not run at all. One unit more would do: 283 × 4 − 24 =
// 1108.
TEST(X11Transfer, SendsNothingWhenOneRowExceedsARequest) {
  Frame f = transfer(282, {277, 93});  // 282 × 4 − 24 = 1104 < 1108
  EXPECT_TRUE(f.bands.empty());
}

}  // namespace
}  // namespace quiverline
