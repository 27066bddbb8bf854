/*
 * Pins the exact texts that error messages are made of, from single numbers and quoted strings up
 * to formatted, wrapped and joined errors. The later tests also check identity: a cause must be
 * found by Is() through each level that wrapped or joined it, whatever the text says. Expected
 * strings are mostly literals, so a change in wording or number format shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pkg/errors/errors.hpp"
#include "pkg/errors/format.hpp"
#include "pkg/errors/kinds.hpp"

using namespace marlin::errors;

// Among these cases plain notation covers 0.0001 to 123456, and exponents appear at 0.00001 and
// from 1e6 up. The float 1.0000001f widens to a slightly different double, which needs 17 digits
// to be told from its neighbours.
TEST(FormatShortest, NumbersInShortestExactForm) {
  struct Case {
    double v;
    const char* want;
  } cases[] = {
      {0, "0"},
      {1, "1"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {1e6, "1e+06"},
      {123456, "123456"},
      {1234567, "1.234567e+06"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {1.5e-7, "1.5e-07"},
      {1e100, "1e+100"},
      {1.0000001, "1.0000001"},
      {static_cast<double>(1.0000001f), "1.0000001192092896"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
      {-0.0, "-0"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatShortest(c.v), c.want) << c.want;
}

TEST(Quote, EscapesLikeAMessageNeeds) {
  EXPECT_EQ(Quote("gain"), "\"gain\"");
  EXPECT_EQ(Quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(Quote("tab\there\nnl"), "\"tab\\there\\nnl\"");
  // Control bytes without a short escape come out as two hex digits.
  EXPECT_EQ(Quote(std::string("\x01\x7f", 2)), "\"\\x01\\x7f\"");
  EXPECT_EQ(Quote("h\xC3\xA9llo"), "\"h\xC3\xA9llo\"");  // printable UTF-8 stays
  EXPECT_EQ(Quote("bad\xff"), "\"bad\\xff\"");
  EXPECT_EQ(Quote(""), "\"\"");
}

TEST(Format, Verbs) {
  EXPECT_EQ(Format("register class %d: duplicate class ID for %q", {1, "com.x"}),
            "register class 1: duplicate class ID for \"com.x\"");
  EXPECT_EQ(Format("%v|%v|%v", {1e6, 42, "t"}), "1e+06|42|t");
  EXPECT_EQ(Format("tresult 0x%08X", {int32_t{1}}), "tresult 0x00000001");
  EXPECT_EQ(Format("tresult 0x%08X", {static_cast<uint32_t>(int32_t{-1})}), "tresult 0xFFFFFFFF");
  EXPECT_EQ(Format("100%% %s", {"done"}), "100% done");
  // A missing argument and one of the wrong type leave different markers, and neither stops the
  // formatting.
  EXPECT_EQ(Format("%d %d", {7}), "7 %!d(MISSING)");
  EXPECT_EQ(Format("%d", {"text"}), "%!d");
}

TEST(Errorf, WrapKeepsTheCauseThroughSeveralLevels) {
  Error base = New("plugin ID cannot be empty");
  Error mid = Errorf("register class %d: %w", {0, base});
  Error top = Errorf("%s: %w", {"Quiverline", mid});
  EXPECT_EQ(top.Message(), "Quiverline: register class 0: plugin ID cannot be empty");
  EXPECT_TRUE(Is(top, base));
  EXPECT_TRUE(Is(top, mid));
  EXPECT_FALSE(Is(top, New("plugin ID cannot be empty")));  // same text, different error
  EXPECT_FALSE(Is(Errorf("%v", {base}), base));             // %v formats, it does not wrap
}

TEST(Join, TextsByLineFeedAndEveryCauseKept) {
  Error a = New("a"), b = New("b");
  // The empty error is skipped and adds no blank line; joining only empty errors gives an empty
  // error.
  Error joined = Join({a, Error{}, b});
  EXPECT_EQ(joined.Message(), "a\nb");
  EXPECT_TRUE(Is(joined, a));
  EXPECT_TRUE(Is(joined, b));
  EXPECT_FALSE(Join({Error{}, Error{}}));
}

TEST(ErrorKinds, FixedTexts) {
  using namespace marlin::errors;
  // This loop only compares two lookups with each other, so the literals below pin real texts, and
  // 0 and -8 test just outside the range.
  for (int k = -1; k >= -7; --k) {
    EXPECT_EQ(KindError(static_cast<ErrorKind>(k)).Message(), ErrorKindText(k));
  }
  EXPECT_EQ(ErrorKindText(-3), "nil stream");
  EXPECT_EQ(ErrorKindText(-6), "stream failure");
  EXPECT_EQ(ErrorKindText(0), "unknown error");
  EXPECT_EQ(ErrorKindText(-8), "unknown error");
  EXPECT_TRUE(Is(Errorf("read: %w", {ErrStreamFailure}), ErrStreamFailure));
}
