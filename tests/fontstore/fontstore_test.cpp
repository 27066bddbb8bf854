#include "internal/fontstore/fontstore.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = marlin::fontstore;

TEST(Tint, BlendsEachChannelWithRounding) {
  struct Case {
    uint8_t a;
    fs::Colour background, ink, want;
  } cases[] = {
      {0, {10, 20, 30}, {250, 0, 100}, {10, 20, 30}},
      {255, {10, 20, 30}, {250, 0, 100}, {250, 0, 100}},
      // (10 × 155 + 250 × 100 + 127) / 255 = 104.6…, (20 × 155 + 127) / 255 = 12.6…,
      // (30 × 155 + 100 × 100 + 127) / 255 = 57.9…
      {100, {10, 20, 30}, {250, 0, 100}, {104, 12, 57}},
      // The caption ink on black at half coverage: 28543 / 255, 28159 / 255, 27903 / 255.
      {128, {0, 0, 0}, {222, 219, 217}, {111, 110, 109}},
      {1, {0, 0, 0}, {222, 219, 217}, {1, 1, 1}},
      {254, {255, 255, 255}, {0, 0, 0}, {1, 1, 1}},
  };
  for (const auto& c : cases) {
    const uint8_t mask[] = {c.a};
    const std::vector<uint8_t> rgb = fs::Tint(mask, c.background, c.ink);
    ASSERT_EQ(rgb.size(), 3u);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{c.want.R, c.want.G, c.want.B})) << "a = " << int(c.a);
  }
  EXPECT_TRUE(fs::Tint({}, {}, {}).empty());
}

TEST(RenderGlyph, MissingCharactersGetTheQuestionMark) {
  const fs::Glyph question = fs::Default().RenderGlyph(U'?', 64, false);
  ASSERT_FALSE(question.Coverage.empty());
  // A private-use code point, a CJK ideograph and the replacement character are not
  // in Liberation Sans.
  for (char32_t c : {U'\uE000', U'\u4E00', U'\uFFFD'}) {
    EXPECT_EQ(fs::Default().RenderGlyph(c, 64, false), question) << std::hex << uint32_t(c);
  }
  EXPECT_NE(fs::Default().RenderGlyph(U'8', 64, false), question);
  // Invalid UTF-8 bytes are characters the font lacks as well.
  EXPECT_EQ(fs::Default().Advance("\xff\xc3", 64, false), 2 * question.Advance);
}

TEST(RenderGlyph, ASpaceHasAnAdvanceAndNoImage) {
  const fs::Glyph space = fs::Default().RenderGlyph(U' ', 64, false);
  EXPECT_GT(space.Advance, 0);
  EXPECT_TRUE(space.Coverage.empty());
  EXPECT_TRUE(space.Bounds.Empty());
}

TEST(RenderGlyph, CoverageFillsItsBounds) {
  for (bool bold : {false, true}) {
    const fs::Glyph g = fs::Default().RenderGlyph(U'g', 40, bold);
    ASSERT_FALSE(g.Bounds.Empty());
    EXPECT_EQ(g.Coverage.size(), size_t(g.Bounds.Width()) * size_t(g.Bounds.Height()));
    // The descender hangs below the baseline, the x-height sits above it.
    EXPECT_LT(g.Bounds.MinY, 0);
    EXPECT_GT(g.Bounds.MaxY, 0);
  }
  EXPECT_NE(fs::Default().RenderGlyph(U'g', 40, true), fs::Default().RenderGlyph(U'g', 40, false));
}

TEST(Metrics, AscentAndDescentRoundUp) {
  // Liberation Sans: ascender 1854 and descender 434 of 2048 units. At 64 pixels
  // that is 57.94 and 13.56, at 75 pixels 67.89 and 15.89.
  EXPECT_EQ(fs::Default().Metrics(64, false), (fs::FaceMetrics{58, 14}));
  EXPECT_EQ(fs::Default().Metrics(75, false), (fs::FaceMetrics{68, 16}));
}

TEST(Metrics, InvalidSizesAreRefused) {
  for (double size : {0.0, -1.0, std::nan(""), double(INFINITY), 1e9}) {
    EXPECT_THROW(fs::Default().Metrics(size, false), std::invalid_argument) << size;
  }
}

TEST(Advance, IsTheSumOfTheGlyphAdvances) {
  const std::string text = "-0.25 ms";
  int32_t sum = 0;
  for (char c : text) sum += fs::Default().RenderGlyph(static_cast<unsigned char>(c), 64, false).Advance;
  EXPECT_EQ(fs::Default().Advance(text, 64, false), sum);
  EXPECT_EQ(fs::Default().Advance("", 64, false), 0);
  // Two-byte UTF-8: one glyph, not two question marks.
  EXPECT_EQ(fs::Default().Advance("\xc3\xa9", 64, false), fs::Default().RenderGlyph(U'\u00e9', 64, false).Advance);
}

// The text drawn into a mask large enough for all of it, offset by (ox, oy).
std::vector<uint8_t> drawnWhole(const std::string& text, double size, int32_t ox, int32_t oy, int32_t w, int32_t h) {
  std::vector<uint8_t> mask(size_t(w) * size_t(h));
  fs::Default().Draw(mask, w, h, ox, oy, text, size, false);
  return mask;
}

TEST(Draw, ClipsAtEveryEdgeAndKeepsTheLargerValue) {
  const std::string text = "Wg8";
  const int32_t width = fs::Default().Advance(text, 30, false);
  // A reference drawing with 40 pixels of margin all round; its baseline at row 60.
  const int32_t W = width + 80, H = 120;
  const std::vector<uint8_t> whole = drawnWhole(text, 30, 40, 60, W, H);

  // Small masks placed so that the text crosses the left, right, top and bottom edge.
  struct Case {
    int32_t x, baseline, w, h;
  } cases[] = {{-10, 20, 30, 30}, {5, 25, 20, 12}, {-3, 5, 60, 10}, {0, 40, 8, 8}};
  for (const auto& c : cases) {
    std::vector<uint8_t> mask(size_t(c.w) * size_t(c.h) + 16, 7);  // 16 bytes past the end
    EXPECT_EQ(fs::Default().Draw(mask, c.w, c.h, c.x, c.baseline, text, 30, false), width);
    for (int32_t y = 0; y < c.h; ++y) {
      for (int32_t x = 0; x < c.w; ++x) {
        // The mask pixel (x, y) is the reference pixel at the same place relative to the pen.
        const uint8_t ref = whole[size_t(y - c.baseline + 60) * W + size_t(x - c.x + 40)];
        ASSERT_EQ(mask[size_t(y) * c.w + x], std::max<uint8_t>(ref, 7)) << x << "," << y;
      }
    }
    for (size_t i = size_t(c.w) * size_t(c.h); i < mask.size(); ++i) ASSERT_EQ(mask[i], 7) << "past the mask";
  }
}

TEST(Draw, RefusesAMaskSmallerThanItsShape) {
  std::vector<uint8_t> mask(99);
  EXPECT_THROW(fs::Default().Draw(mask, 10, 10, 0, 5, "1", 10, false), std::invalid_argument);
}

TEST(Cell, RepeatsEachCoverageByteForEveryChannel) {
  const std::vector<uint8_t> one = fs::Default().Cell("5", 40, false, 30, 50, 2, 38, 1);
  ASSERT_EQ(one.size(), 30u * 50u);
  EXPECT_EQ(one, drawnWhole("5", 40, 2, 38, 30, 50));
  const std::vector<uint8_t> three = fs::Default().Cell("5", 40, false, 30, 50, 2, 38, 3);
  ASSERT_EQ(three.size(), 3 * one.size());
  for (size_t i = 0; i < one.size(); ++i) {
    ASSERT_EQ(three[3 * i], one[i]);
    ASSERT_EQ(three[3 * i + 1], one[i]);
    ASSERT_EQ(three[3 * i + 2], one[i]);
  }
  EXPECT_THROW(fs::Default().Cell("5", 40, false, 30, 50, 2, 38, 0), std::invalid_argument);
}

TEST(Store, SeparateStoresRenderAlike) {
  fs::Store store;
  EXPECT_EQ(store.RenderGlyph(U'7', 64, false), fs::Default().RenderGlyph(U'7', 64, false));
  EXPECT_EQ(store.Metrics(75, false), fs::Default().Metrics(75, false));
}
