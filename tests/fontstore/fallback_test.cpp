/*
 * Checks that the fallback notice reaches stderr once for each product, and that the embedded
 * fonts have the expected sizes and header. The log test captures stderr, splits it into lines and
 * matches each against a time stamp pattern plus the fixed notice.
 */
#include "internal/fontstore/fallback.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "host/stderr_capture.hpp"

namespace fs = marlin::fontstore;

namespace {

// Whether a line is "YYYY/MM/DD HH:MM:SS " followed by the notice for the product.
bool isNotice(const std::string& line, const std::string& product) {
  // A 'd' stands for any digit and other characters must match exactly, so the test does not
  // depend on the clock.
  const std::string stamp = "dddd/dd/dd dd:dd:dd ";
  if (line.size() < stamp.size()) return false;
  for (size_t i = 0; i < stamp.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
    if (stamp[i] == 'd' ? !digit : line[i] != stamp[i]) return false;
  }
  return line.substr(stamp.size()) ==
         product + ": built without the marlin_fonts tag; captions use the Liberation Sans fallback (see FONTS.md)";
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  // A final line feed adds no empty line: "a\nb\n" gives "a" and "b". Text after the last line
  // feed is kept as a line.
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    out.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

}  // namespace

// A returns after B, so remembering only the latest product would log three lines instead of two.
TEST(Fallback, LogsOncePerProduct) {
  marlin::testhost::StderrCapture capture;
  fs::Fallback("Fallback Test A");
  fs::Fallback("Fallback Test A");
  fs::Fallback("Fallback Test B");
  fs::Fallback("Fallback Test A");
  const std::string log = capture.Finish();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), '\n');
  const std::vector<std::string> got = lines(log);
  ASSERT_EQ(got.size(), 2u) << log;
  EXPECT_TRUE(isNotice(got[0], "Fallback Test A")) << got[0];
  EXPECT_TRUE(isNotice(got[1], "Fallback Test B")) << got[1];
}

TEST(Fallback, TheEmbeddedFontsAreTheRecordedFiles) {
  // FONTS.md lists these sizes; the build checks the digests.
  EXPECT_EQ(fs::LiberationSansRegular().size(), 410712u);
  EXPECT_EQ(fs::LiberationSansBold().size(), 414456u);
  // TrueType files start with the version 1.0 tag.
  for (auto font : {fs::LiberationSansRegular(), fs::LiberationSansBold()}) {
    ASSERT_GE(font.size(), 4u);
    EXPECT_EQ(font[0] << 24 | font[1] << 16 | font[2] << 8 | font[3], 0x00010000);
  }
}
