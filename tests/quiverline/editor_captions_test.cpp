#include "plugins/pitch/quiverline/editor/editor_captions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace quiverline;

namespace {

// A cell of the given advance that is black but for one full-height column of the
// given grey.
captionGlyph markerGlyph(int32_t advance, int32_t column, uint8_t grey) {
  captionGlyph g{advance, std::vector<uint8_t>(size_t(advance + 2) * kCaptionCellHeight * 3, 0)};
  for (int32_t y = 0; y < kCaptionCellHeight; ++y) {
    for (int c = 0; c < 3; ++c) g.pixels[(size_t(y) * size_t(advance + 2) + size_t(column)) * 3 + size_t(c)] = grey;
  }
  return g;
}

// The columns of the canvas's first row that hold something.
std::vector<int32_t> inkedColumns(const std::vector<uint8_t>& canvas, int32_t W) {
  std::vector<int32_t> out;
  for (int32_t x = 0; x < W; ++x) {
    if (canvas[size_t(x) * 3] != 0) out.push_back(x);
  }
  return out;
}

}  // namespace

TEST(CaptionGlyphs, KeyStrings) {
  struct Case {
    const char* text;
    std::string want;
  } cases[] = {
      {"Semitones", "S"},  {"Granularity", "L"}, {"Stages", "T"},      {"Semitones ", "Semitones "},
      {"-12", "B2"},       {"-0.25", "A.25"},    {"-9", "J"},          {"20 ms", "20q"},
      {"123.5 ms", "123.5q"}, {" ms", "q"},     {"ms", "ms"},         {"0", "0"},
      {"-", "-"},          {"-x1", "-x1"},       {"-1e+02", "Be+02"},  {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(captionGlyphs(c.text), c.want) << '"' << c.text << '"';
}

TEST(ComposeCaption, MinusDigitPairsSetTheNextKeyOnePixelCloser) {
  captionFont font;
  for (char k : std::string("AB12.5")) font[uint8_t(k)] = markerGlyph(k == '.' ? 4 : 8, 0, 200);
  struct Case {
    std::string keys;
    std::vector<int32_t> columns;
  } cases[] = {
      // 16 pixels centred in 40 start at 12; the 2 follows the pair B one pixel early.
      {"B2", {12, 19}},
      {"12", {12, 20}},
      // 28 pixels start at 6: A, then ".", "2" and "5" at their full advances.
      {"A.25", {6, 13, 17, 25}},
      // Keys without a cell are skipped: they take no room.
      {"1x2", {12, 20}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inkedColumns(composeCaption(font, c.keys, 40, 8), 40), c.columns) << c.keys;
  }
}

TEST(ComposeCaption, TooWideCaptionIsClippedEquallyAndStaysCentred) {
  captionFont font;
  // One key of advance 28 whose cell columns hold 1, 2, … 30.
  captionGlyph wide{28, std::vector<uint8_t>(30 * size_t(kCaptionCellHeight) * 3)};
  for (size_t i = 0; i < wide.pixels.size(); ++i) wide.pixels[i] = uint8_t((i / 3) % 30 + 1);
  font['S'] = wide;
  struct Case {
    int32_t W;
    int32_t firstColumn;  // the cell column that lands on canvas column 0
  } cases[] = {
      {20, 4},  // origin (20 − 28) / 2 = −4: four columns lost on each side of the advance
      {21, 3},  // (21 − 28) / 2 truncates to −3
      {28, 0},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> canvas = composeCaption(font, "S", c.W, 96);
    for (int32_t y : {0, 95}) {
      for (int32_t x = 0; x < c.W; ++x) {
        ASSERT_EQ(canvas[(size_t(y) * size_t(c.W) + size_t(x)) * 3], c.firstColumn + x + 1) << c.W << " " << x;
      }
    }
  }
}

TEST(PaintCaption, BoxFilterAveragesAndBlackLeavesThePanel) {
  constexpr uint32_t kSentinel = 0x00ABCDEF;
  struct dot {
    int32_t x, y;
    uint8_t r, g, b;
  };
  struct Case {
    const char* name;
    std::vector<dot> dots;  // inked pixels of the 4 × 4 block
    uint32_t want;          // the panel pixel afterwards
  } cases[] = {
      {"nothing", {}, kSentinel},
      {"one pixel of 15 sums below 16", {{0, 0, 15, 15, 15}}, kSentinel},
      {"sums below 16 in every channel", {{1, 2, 15, 0, 0}, {3, 3, 0, 15, 15}}, kSentinel},
      {"one pixel of 16", {{2, 1, 16, 16, 16}}, 0x010101},
      {"one channel is enough", {{3, 0, 255, 0, 0}}, 0x0F0000},
      {"two halves", {{0, 0, 0, 0, 128}, {3, 3, 0, 0, 128}}, 0x000010},
      {"a full block", {}, 0xDEDBD9},
  };
  for (auto& c : cases) {
    // One key whose advance of 4 fills a 1 × 1 caption's 4 × 4 canvas exactly.
    captionGlyph g{4, std::vector<uint8_t>(6 * size_t(kCaptionCellHeight) * 3, 0)};
    auto put = [&](int32_t x, int32_t y, uint8_t r, uint8_t gr, uint8_t b) {
      uint8_t* p = &g.pixels[(size_t(y) * 6 + size_t(x)) * 3];
      p[0] = r, p[1] = gr, p[2] = b;
    };
    for (const dot& d : c.dots) put(d.x, d.y, d.r, d.g, d.b);
    if (std::string(c.name) == "a full block") {
      for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) put(x, y, 222, 219, 217);
      }
    }
    // What lies outside the block (the cell's spare columns, lower rows) must not count.
    for (int32_t y = 0; y < kCaptionCellHeight; ++y) put(4, y, 255, 255, 255), put(5, y, 255, 255, 255);
    for (int32_t x = 0; x < 4; ++x) put(x, 4, 255, 255, 255);
    captionFont font;
    font['7'] = g;

    std::vector<uint32_t> pixels(kPanelPixels, kSentinel);
    paintCaption(font, pixels.data(), {"7", 10, 20, 1, 1});
    EXPECT_EQ(pixels[20 * kPanelWidth + 10], c.want) << c.name;
    pixels[20 * kPanelWidth + 10] = kSentinel;
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), kSentinel), kPanelPixels) << c.name;
  }
}

TEST(CaptionTable, EveryKeyHasATintedCell) {
  const captionFont& font = captionTable();
  EXPECT_EQ(&captionTable(), &font);  // built once
  for (size_t key = 0; key < font.size(); ++key) {
    const captionGlyph& g = font[key];
    if (kCaptionKeys.find(char(key)) == std::string_view::npos) {
      EXPECT_TRUE(g.pixels.empty()) << char(key);
      continue;
    }
    ASSERT_GT(g.advance, 0) << char(key);
    ASSERT_EQ(g.pixels.size(), size_t(g.advance + 2) * kCaptionCellHeight * 3) << char(key);
    // Fully covered pixels carry exactly the ink, everything is a shade of it.
    uint32_t brightest = 0;
    for (size_t i = 0; i < g.pixels.size(); i += 3) {
      const uint32_t p = uint32_t(g.pixels[i]) << 16 | uint32_t(g.pixels[i + 1]) << 8 | g.pixels[i + 2];
      ASSERT_GE(g.pixels[i], g.pixels[i + 1]);
      ASSERT_GE(g.pixels[i + 1], g.pixels[i + 2]);
      brightest = std::max(brightest, p);
    }
    EXPECT_EQ(brightest, 0xDEDBD9u) << char(key);
  }
  // A pair is a minus and a digit.
  EXPECT_EQ(font['B'].advance, font['-'].advance + font['1'].advance);
}

TEST(PaintCaptions, InkStaysInsideTheSixCaptions) {
  struct rect {
    int32_t left, top, width, height;
  } rects[] = {{8, 8, 91, 24}, {168, 8, 91, 24}, {104, 8, 60, 24}, {8, 65, 91, 20}, {176, 65, 76, 20}, {104, 65, 60, 20}};
  granularPanel panel;
  panel.values = {"-12", "1000 ms", "16"};
  std::vector<uint32_t> pixels(kPanelPixels, 0);
  panel.paintCaptions(pixels.data());
  for (const rect& r : rects) {
    int inked = 0;
    for (int32_t y = r.top; y < r.top + r.height; ++y) {
      for (int32_t x = r.left; x < r.left + r.width; ++x) inked += pixels[size_t(y * kPanelWidth + x)] != 0;
    }
    EXPECT_GT(inked, 20) << r.left << "," << r.top;
  }
  for (int32_t y = 0; y < kPanelHeight; ++y) {
    for (int32_t x = 0; x < kPanelWidth; ++x) {
      bool inside = false;
      for (const rect& r : rects) inside |= x >= r.left && x < r.left + r.width && y >= r.top && y < r.top + r.height;
      if (!inside) {
        ASSERT_EQ(pixels[size_t(y * kPanelWidth + x)], 0u) << x << "," << y;
      }
    }
  }
}
