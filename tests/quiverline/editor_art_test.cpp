#include "plugins/pitch/quiverline/editor/editor_art.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/knobstrip/knob_art.hpp"

using namespace quiverline;

namespace {

uint32_t readBE32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Whether the ring is lit at ring angle a (degrees clockwise from its lower-left end)
// in a frame: the point on the ring's centre line is clearly amber, not grey.
bool litAt(const std::array<uint32_t, kDialFramePixels>& frame, double a) {
  const double bearing = (a + 225) * M_PI / 180;
  const auto x = static_cast<int>(std::floor(18 + 15.25 * std::sin(bearing)));
  const auto y = static_cast<int>(std::floor(18 - 15.25 * std::cos(bearing)));
  const uint32_t p = frame[size_t(y * kDialSize + x)];
  const int r = int(p >> 16), b = int(p & 0xFF);
  return r - b > 60;
}

}  // namespace

TEST(KnobStrip, TheModuleCarriesTheCommittedPNG) {
  std::ifstream in(QUIVERLINE_SOURCE_DIR "/plugins/pitch/quiverline/art/granular_dial.png", std::ios::binary);
  ASSERT_TRUE(in) << "granular_dial.png not found";
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  const std::span<const uint8_t> png = granularDialPNG();
  ASSERT_TRUE(std::equal(png.begin(), png.end(), file.begin(), file.end()));

  // The signature, then IHDR: 2340 × 36, 8 bits, RGBA (colour type 6), not interlaced.
  const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_GE(png.size(), 33u);
  EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
  EXPECT_EQ(readBE32(png, 8), 13u);
  EXPECT_EQ(readBE32(png, 12), 0x49484452u);  // "IHDR"
  EXPECT_EQ(readBE32(png, 16), 2340u);
  EXPECT_EQ(readBE32(png, 20), 36u);
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 6);
  EXPECT_EQ(png[28], 0);
}

TEST(KnobStrip, RingIsLitClockwiseUpToTheValue) {
  const dialStrip& strip = granularDialStrip();
  // The lit end is round, so the test keeps 10 degrees clear of it.
  for (int f : {0, 1, 16, 32, 48, 63, 64}) {
    const double value = 270.0 * f / 64;
    for (double a = 2; a <= 268; a += 4) {
      if (f > 0 && a <= value - 10) {
        EXPECT_TRUE(litAt(strip[size_t(f)], a)) << "frame " << f << " angle " << a;
      }
      if (a >= value + 10) {
        EXPECT_FALSE(litAt(strip[size_t(f)], a)) << "frame " << f << " angle " << a;
      }
    }
  }
  // Frame 32 reaches the top (135 degrees) and stops there.
  EXPECT_TRUE(litAt(strip[32], 133));
  EXPECT_FALSE(litAt(strip[32], 150));
  // The gap at the bottom and the corners stay black in every frame.
  for (const auto& frame : strip) {
    EXPECT_EQ(frame[0], 0u);
    EXPECT_EQ(frame[35 * kDialSize + 35], 0u);
    EXPECT_EQ(frame[34 * kDialSize + 18], 0u);
  }
}

TEST(KnobStrip, CommittedImageIsWhatTheGeneratorDraws) {
  // A forgotten regeneration shows here; small differences in the maths library are
  // allowed for.
  const std::vector<uint8_t> rgba = knobstrip::RenderStrip();
  const dialStrip& strip = granularDialStrip();
  for (int f = 0; f < kDialFrames; ++f) {
    for (int y = 0; y < kDialSize; ++y) {
      for (int x = 0; x < kDialSize; ++x) {
        const uint8_t* p = &rgba[(size_t(y) * knobstrip::kStripWidth + size_t(f * kDialSize + x)) * 4];
        const uint32_t got = strip[size_t(f)][size_t(y * kDialSize + x)];
        for (int c = 0; c < 3; ++c) {
          const int want = (p[c] * p[3] + 255) >> 8;
          ASSERT_LE(std::abs(int((got >> (16 - 8 * c)) & 0xFF) - want), 2) << f << " " << x << "," << y;
        }
      }
    }
  }
}

TEST(Paint, PutsEachDialsFrameOverABlackPanel) {
  std::vector<uint32_t> pixels(kPanelPixels, 0xFFFFFFFFu);
  granularPanel panel;
  panel.frames = {0, 64, 32};
  panel.paint(pixels.data());
  const dialStrip& strip = granularDialStrip();
  for (int32_t y = 0; y < kPanelHeight; ++y) {
    for (int32_t x = 0; x < kPanelWidth; ++x) {
      uint32_t want = 0;
      for (size_t i = 0; i < 3; ++i) {
        if (y >= kDialTop && y < kDialTop + kDialSize && x >= dialLeft[i] && x < dialLeft[i] + kDialSize) {
          want = strip[size_t(panel.frames[i])][size_t((y - kDialTop) * kDialSize + x - dialLeft[i])];
        }
      }
      ASSERT_EQ(pixels[size_t(y * kPanelWidth + x)], want) << x << "," << y;
    }
  }
  // The three frames differ, so each dial got its own.
  EXPECT_NE(strip[0], strip[32]);
  EXPECT_NE(strip[32], strip[64]);
}
