/*
 * Checks the manifest parser on texts built in memory, then the list embedded in the program. An
 * entry is a digest, a size, a store path and a staged path separated by blanks. Parsing is all or
 * nothing: one bad line gives an error naming that line and no entries.
 */
#include "internal/fontstore/manifest.hpp"

#include <gtest/gtest.h>

#include <string>

namespace fs = marlin::fontstore;

namespace {
const std::string kDigest(64, 'a');
const std::string kDigest2 = "8d91388f1d3604b3b8ae0e3ee2d140e50cd6122f9214514f4aca772540a4076d";
}  // namespace

TEST(ParseManifest, EntriesInOrder) {
  // Mixes leading blanks, tabs, runs of spaces, a CR before the line feed, a commented-out entry
  // and a last line without a line feed. Signed sizes are accepted, up to INT64_MAX.
  const std::string text = "# store\n\n  " + kDigest + "\t 42  a/b.gz   x/y.gz \r\n" + kDigest2 +
                           " -7 c d\n#" + kDigest + " 1 e f\n" + kDigest + " +9223372036854775807 g h";
  auto parsed = fs::ParseManifest(text);
  ASSERT_FALSE(parsed.err) << parsed.err.Message();
  EXPECT_EQ(parsed.value, (std::vector<fs::Entry>{{kDigest, 42, "a/b.gz", "x/y.gz"},
                                                  {kDigest2, -7, "c", "d"},
                                                  {kDigest, INT64_MAX, "g", "h"}}));
}

TEST(ParseManifest, CommentsAndBlankLinesGiveNothing) {
  for (const char* text : {"", "\n", "# only\n   \n\t# indented comment\n\n", "#"}) {
    auto parsed = fs::ParseManifest(text);
    EXPECT_FALSE(parsed.err) << text;
    EXPECT_TRUE(parsed.value.empty()) << text;
  }
}

TEST(ParseManifest, BadLinesFailWithTheirNumber) {
  const std::string fields = ": want SHA-256, size, store path and staged path";
  struct Case {
    std::string text, want;
  } cases[] = {
      {"# c\n\n" + kDigest + " 1 a b extra\n", "fontstore: manifest line 3" + fields},
      {kDigest + " 1 a\n", "fontstore: manifest line 1" + fields},
      {"\n\n\n\n" + kDigest.substr(1) + " 1 a b", "fontstore: manifest line 5" + fields},
      {kDigest + "0 1 a b", "fontstore: manifest line 1" + fields},
      {kDigest + " 1 a b\n" + kDigest + " 12x a b", "fontstore: manifest line 2: invalid size \"12x\""},
      {kDigest + " - a b", "fontstore: manifest line 1: invalid size \"-\""},
      {kDigest + " +-3 a b", "fontstore: manifest line 1: invalid size \"+-3\""},
      {kDigest + " 1.5 a b", "fontstore: manifest line 1: invalid size \"1.5\""},
      {"\n" + kDigest + " 9223372036854775808 a b", "fontstore: manifest line 2: size \"9223372036854775808\" out of range"},
  };
  for (const auto& c : cases) {
    auto parsed = fs::ParseManifest(c.text);
    ASSERT_TRUE(parsed.err) << c.text;
    EXPECT_EQ(parsed.err.Message(), c.want);
    EXPECT_TRUE(parsed.value.empty());
  }
}

TEST(Manifest, EmbeddedListNamesTheCaptionFont) {
  const std::vector<fs::Entry>& entries = fs::Manifest();
  // Asserted rather than expected, because the checks below index the first entry.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Store, "plugins/pitch/quiverline/caption-font.gz");
  EXPECT_EQ(entries[0].Staged, "plugins/pitch/quiverline/assets/fonts/caption-font.gz");
  EXPECT_GT(entries[0].Size, 0);
  EXPECT_EQ(&fs::Manifest(), &entries);  // parsed once
}
