// The text-copy routines that fill the host's fixed-size text fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pkg/plugin/helpers.hpp"

namespace marlin::plugin {
namespace {

const char kEuro[] = "\xE2\x82\xAC";          // U+20AC, 3 bytes
const char kEAcute[] = "\xC3\xA9";            // U+00E9, 2 bytes
const char kGrinning[] = "\xF0\x9F\x98\x80";  // U+1F600, 4 bytes, a surrogate pair in UTF-16

std::string As(size_t n) { return std::string(n, 'a'); }

// The capacity counts the terminating zero, so a 64-byte field keeps at most 63 bytes of text.
// With 62 letters and a 2-byte character the text is 64 bytes long. Only the first byte of that
// character would fit, so the whole character is dropped and 62 bytes remain.
TEST(PutUTF8, TruncatesToCapacityWithoutSplittingACharacter) {
  struct Case {
    const char* name;
    size_t capacity;
    std::string text;
    std::string kept;
  };
  const Case cases[] = {
      {"short text", 8, "abc", "abc"},
      {"exactly capacity - 1", 64, As(63), As(63)},
      {"64 ASCII bytes", 64, As(64), As(63)},
      {"cut inside a 2-byte character", 64, As(62) + kEAcute, As(62)},
      {"2-byte character starting at the cut", 64, As(63) + kEAcute, As(63)},
      {"cut inside a 3-byte character", 64, As(61) + kEuro, As(61)},
      {"3-byte character ending at the cut", 64, As(60) + kEuro + "b", As(60) + kEuro},
      {"cut inside a 4-byte character", 64, As(60) + kGrinning, As(60)},
      {"capacity 1", 1, "abc", ""},
      {"empty text", 4, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The non-zero prefill makes a byte that putUTF8 leaves unwritten show up below, where the
    // whole field is compared and not just the text before the first zero.
    std::vector<char> field(c.capacity, '\xAB');
    putUTF8(field.data(), c.capacity, c.text);
    // The kept bytes, then zeros to the end of the field.
    std::string expected = c.kept + std::string(c.capacity - c.kept.size(), '\0');
    EXPECT_EQ(std::string(field.data(), field.size()), expected);
  }
}

// There is nothing to compare here: the test passes when the call returns without touching the
// null field.
TEST(CopyStringToChar8, IgnoresANullField) { copyStringToChar8(nullptr, 64, "text"); }

constexpr uint16_t kUntouched = 0xABAB;

std::vector<uint16_t> Field128() { return std::vector<uint16_t>(kString128Units, kUntouched); }

std::u16string Units(const std::vector<uint16_t>& field, size_t n) { return std::u16string(field.begin(), field.begin() + n); }

// The last of the 128 units is reserved for the terminator. After 125 letters a surrogate pair
// fills units 126 and 127 and is kept. After 126 letters its second half would need unit 128, so
// both halves go and 126 units remain.
TEST(PutUTF16, KeepsAtMost127UnitsAndNeverHalfAPair) {
  struct Case {
    const char* name;
    std::string text;
    std::u16string kept;
  };
  const Case cases[] = {
      {"short text", "abc", u"abc"},
      {"200 units", As(200), std::u16string(127, u'a')},
      {"pair ends at unit 127", As(125) + kGrinning, std::u16string(125, u'a') + u"\U0001F600"},
      {"high surrogate is unit 127", As(126) + kGrinning, std::u16string(126, u'a')},
      {"invalid UTF-8 byte", "a\xFF" "b", u"a\uFFFDb"},
      {"multi-byte characters", std::string(kEAcute) + kEuro + kGrinning, u"\u00E9\u20AC\U0001F600"},
      {"empty text", "", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto field = Field128();
    putUTF16(field.data(), field.size(), c.text);
    EXPECT_EQ(Units(field, c.kept.size()), c.kept);
    // This has to stop the case on failure, because the next line indexes the field at this
    // position.
    ASSERT_LT(c.kept.size(), field.size());
    EXPECT_EQ(field[c.kept.size()], 0) << "terminator";
    // Units after the terminator are left as they were.
    for (size_t i = c.kept.size() + 1; i < field.size(); ++i) ASSERT_EQ(field[i], kUntouched) << "unit " << i;
  }
}

TEST(TakeUTF16, ReadsUpToTheFirstZeroOrTheWholeField) {
  struct Case {
    const char* name;
    std::u16string units;  // written from unit 0; the rest of the field is 'z'
    bool fill;             // fill the rest with 'z' instead of zeros
    std::string text;
  };
  // The text with an embedded zero is given its length of 5, since a construction from the bare
  // literal would end at that zero and lose "cd". An unpaired surrogate of either kind reads as
  // U+FFFD, the three bytes EF BF BD.
  const Case cases[] = {
      {"no zero unit", u"", true, std::string(128, 'z')},
      {"stops at the first zero", std::u16string(u"ab\0cd", 5), true, "ab"},
      {"valid pair", u"\U0001F600", false, kGrinning},
      {"unpaired high surrogate", u"\xD83D" u"a", false, "\xEF\xBF\xBD" "a"},
      {"unpaired low surrogate", u"a\xDE00", false, "a\xEF\xBF\xBD"},
      {"high surrogate as the 128th unit", std::u16string(127, u'a') + u"\xD83D", false,
       As(127) + "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint16_t> field(kString128Units, c.fill ? u'z' : 0);
    for (size_t i = 0; i < c.units.size(); ++i) field[i] = c.units[i];
    EXPECT_EQ(takeUTF16(field.data(), field.size()), c.text);
    // No length is passed here, so the field must really hold 128 units: in the case without a
    // zero, the end of the field is all that stops the read.
    EXPECT_EQ(stringFromTChar(field.data()), c.text);
  }
}

TEST(StringFromTChar, NullFieldsReadEmptyAndAreNotWritten) {
  EXPECT_EQ(stringFromTChar(nullptr), "");
  copyStringToTChar("text", nullptr);
}

// The text takes 16 bytes in UTF-8 and 11 units in UTF-16. The field starts out non-zero, so the
// read back ends in the right place only if the copy wrote its terminator.
TEST(TextFields, RoundTripThroughString128) {
  const std::string text = std::string("Stereo ") + kEuro + kGrinning + kEAcute;
  auto field = Field128();
  copyStringToTChar(text, field.data());
  EXPECT_EQ(stringFromTChar(field.data()), text);
}

}  // namespace
}  // namespace marlin::plugin
