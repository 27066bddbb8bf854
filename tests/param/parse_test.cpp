/*
 * Fixes the number syntax of ParseFloat by running tables of texts through it. Decimal and
 * hexadecimal floats, infinities and NaN are accepted, and the number must fill the whole text.
 * Malformed and overflowing texts both give ErrInvalidNumber with value 0, while a number too
 * small for a double succeeds as zero.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/param/errors.hpp"
#include "pkg/framework/param/parse.hpp"

using namespace marlin;
using framework::param::ParseFloat;

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
}

TEST(ParseFloat, AcceptedForms) {
  // Hexadecimal forms scale by a power of two: 0X1.8P1 is 1.5 * 2 = 3 and 0xA.8p0 is 10.5. The two
  // long decimals must land exactly on the largest finite and the smallest subnormal double.
  struct Case {
    const char* text;
    double want;
  } cases[] = {
      {"5", 5},
      {"+5", 5},
      {"-5", -5},
      {"0", 0},
      {"5e-1", 0.5},
      {"5E+2", 500},
      {"+1.25", 1.25},
      {"-0.125e1", -1.25},
      {".5", 0.5},
      {"5.", 5},
      {"007", 7},
      {"0x1p-1", 0.5},
      {"0X1.8P1", 3},
      {"+0x10p0", 16},
      {"-0x.8p0", -0.5},
      {"0xA.8p0", 10.5},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
      {"1e-400", 0},  // too small: rounds to zero, not an error
      {"0x1p-1080", 0},
      {"0e999999999999999999999", 0},
      {"inf", kInf},
      {"+Inf", kInf},
      {"-INFINITY", -kInf},
      {"Infinity", kInf},
  };
  for (const auto& c : cases) {
    auto r = ParseFloat(c.text);
    EXPECT_FALSE(r.err) << c.text << ": " << r.err.Message();
    EXPECT_EQ(r.value, c.want) << c.text;
  }
  // Zero and negative zero compare equal, so the table above cannot show a lost sign; signbit can.
  EXPECT_TRUE(std::signbit(ParseFloat("-0").value));
  EXPECT_TRUE(std::signbit(ParseFloat("-1e-400").value));
  // NaN is unequal to itself and therefore needs isnan instead of a table entry with an expected
  // value.
  for (const char* nan : {"nan", "NaN", "-nan", "+NAN"}) {
    auto r = ParseFloat(nan);
    EXPECT_FALSE(r.err) << nan;
    EXPECT_TRUE(std::isnan(r.value)) << nan;
  }
}

TEST(ParseFloat, RefusedForms) {
  // A hexadecimal number needs its p exponent, so "0x1" fails, and p needs the 0x prefix, so "1p3"
  // fails. Words must be complete: "infin" is neither "inf" nor "infinity". Digits outside ASCII
  // do not count.
  const char* cases[] = {
      "",        " 5",      "5 ",       "\t5",     "5\n",     "+",        "-",
      ".",       "e5",      "5e",       "5e+",     "1.2.3",   "++5",      "+-5",
      "5x",      "0x",      "0x1",      "0x1.8",   "0xp1",    "0x1p",     "1p3",
      "0x1e3",   "x1p0",    "1_000",    "1,5",     "infin",   "infinit",  "nan(1)",
      "inf ",    "in",      "- 5",      "5-",      "0b101",   "0o7",      "٣",
      "1e5.5",   "0x1p1.5", "--inf",    "+ inf",   "1d",      "1f",
  };
  for (const char* text : cases) {
    auto r = ParseFloat(text);
    EXPECT_TRUE(errors::Is(r.err, framework::param::ErrInvalidNumber)) << '"' << text << '"';
    EXPECT_EQ(r.value, 0) << text;
  }
  // The message quotes the input, which makes a stray blank visible.
  EXPECT_EQ(ParseFloat(" 5").err.Message(), "invalid number: \" 5\"");
}

TEST(ParseFloat, BeyondTheDoubleRangeFails) {
  // These are well formed but too large: 0x1p1024 is one power of two past the largest exponent,
  // and 0xffp1020 gets there through its mantissa, 255 * 2^1020.
  for (const char* text : {"1e309", "-1e309", "1.7976931348623159e308", "0x1p1024", "-0x1p1024",
                           "1e999999999999999999999", "0xffp1020"}) {
    auto r = ParseFloat(text);
    EXPECT_TRUE(errors::Is(r.err, framework::param::ErrInvalidNumber)) << text;
    EXPECT_EQ(r.value, 0) << text;
  }
  // Range failures share the error kind with malformed text; the message is what tells them apart.
  EXPECT_EQ(ParseFloat("1e309").err.Message(), "invalid number: \"1e309\" is out of range");
}
