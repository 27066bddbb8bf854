#include "pkg/framework/param/parse.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "pkg/errors/format.hpp"
#include "pkg/framework/param/errors.hpp"

namespace marlin::framework::param {

namespace {

bool isDigit(char c, bool hex) {
  if (c >= '0' && c <= '9') return true;
  return hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalFoldASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// What the syntax check learns about a well-formed finite number: where the part
// that std::from_chars reads begins, whether it is hexadecimal, and whether its
// magnitude is at least 1. The last decides, when from_chars reports the result out
// of range, between overflow (an error) and underflow (zero): a result that does
// not fit is either huge or tiny, so the order of magnitude alone tells them apart.
struct numberShape {
  size_t body = 0;
  bool hex = false;
  bool atLeastOne = false;
};

// Reads an exponent's digits, saturating far beyond any double's exponent.
bool readExponent(std::string_view s, size_t& i, long& exp) {
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  size_t start = i;
  long value = 0;
  for (; i < s.size() && isDigit(s[i], false); ++i) {
    if (value < 100000000) value = value * 10 + (s[i] - '0');
  }
  if (i == start) return false;
  exp = negative ? -value : value;
  return true;
}

bool scanNumber(std::string_view s, size_t start, numberShape& shape) {
  size_t i = start;
  shape.hex = s.size() - i >= 2 && s[i] == '0' && lower(s[i + 1]) == 'x';
  if (shape.hex) i += 2;
  shape.body = i;
  const long digitWeight = shape.hex ? 4 : 1;  // exponent units per digit position

  // The position of the first non-zero digit, counted in digits from the point:
  // 0 for the digit just before it, -1 for the first one after it.
  long intDigits = 0;
  long leadPosition = std::numeric_limits<long>::min();
  bool anyDigit = false;
  for (; i < s.size() && isDigit(s[i], shape.hex); ++i) {
    anyDigit = true;
    if (leadPosition == std::numeric_limits<long>::min() && s[i] != '0') leadPosition = intDigits;
    ++intDigits;
  }
  if (leadPosition != std::numeric_limits<long>::min()) leadPosition = intDigits - 1 - leadPosition;
  if (i < s.size() && s[i] == '.') {
    ++i;
    long after = 0;
    for (; i < s.size() && isDigit(s[i], shape.hex); ++i) {
      anyDigit = true;
      ++after;
      if (leadPosition == std::numeric_limits<long>::min() && s[i] != '0') leadPosition = -after;
    }
  }
  if (!anyDigit) return false;

  long exp = 0;
  char expLetter = shape.hex ? 'p' : 'e';
  if (i < s.size() && lower(s[i]) == expLetter) {
    ++i;
    if (!readExponent(s, i, exp)) return false;
  } else if (shape.hex) {
    return false;  // the hexadecimal form always carries its binary exponent
  }
  if (i != s.size()) return false;

  shape.atLeastOne = leadPosition != std::numeric_limits<long>::min() &&
                     leadPosition * digitWeight + exp >= 0;
  return true;
}

errors::Error invalidNumber(std::string_view text) {
  return errors::Errorf("%w: %q", {ErrInvalidNumber, text});
}

}  // namespace

errors::Result<double> ParseFloat(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::string_view rest = text.substr(i);
  double sign = negative ? -1.0 : 1.0;

  if (equalFoldASCII(rest, "inf") || equalFoldASCII(rest, "infinity")) {
    return {sign * std::numeric_limits<double>::infinity(), {}};
  }
  if (equalFoldASCII(rest, "nan")) {
    return {std::copysign(std::numeric_limits<double>::quiet_NaN(), sign), {}};
  }

  numberShape shape;
  if (!scanNumber(text, i, shape)) return {0, invalidNumber(text)};

  // from_chars takes neither a sign of ours nor the 0x prefix: it reads the body and
  // the sign is applied afterwards, which is exact.
  double value = 0;
  const char* first = text.data() + shape.body;
  const char* last = text.data() + text.size();
  auto res = std::from_chars(first, last, value,
                             shape.hex ? std::chars_format::hex : std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    if (shape.atLeastOne) {
      return {0, errors::Errorf("%w: %q is out of range", {ErrInvalidNumber, text})};
    }
    value = 0;
  } else if (res.ec != std::errc() || res.ptr != last) {
    return {0, invalidNumber(text)};
  }
  return {sign * value, {}};
}

}  // namespace marlin::framework::param
