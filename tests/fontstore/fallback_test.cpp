#include "internal/fontstore/fallback.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "host/stderr_capture.hpp"

namespace fs = marlin::fontstore;

namespace {

// "YYYY/MM/DD HH:MM:SS " and the notice for the product.
std::string noticePattern(const std::string& product) {
  return R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )" + product +
         R"(: built without the marlin_fonts tag; captions use the Liberation Sans fallback \(see FONTS\.md\)\n)";
}

}  // namespace

TEST(Fallback, LogsOncePerProduct) {
  marlin::testhost::StderrCapture capture;
  fs::Fallback("Fallback Test A");
  fs::Fallback("Fallback Test A");
  fs::Fallback("Fallback Test B");
  fs::Fallback("Fallback Test A");
  const std::string log = capture.Finish();
  EXPECT_TRUE(std::regex_match(log, std::regex(noticePattern("Fallback Test A") + noticePattern("Fallback Test B"))))
      << log;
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
