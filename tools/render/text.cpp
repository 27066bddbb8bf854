/*
 * Quotes text and formats numbers for messages, and parses numbers from text. The number
 * conversions use charconv, which ignores the locale, so the decimal separator is a point
 * everywhere.
 */
#include "tools/render/text.hpp"

#include <charconv>
#include <cmath>

namespace quiverline::render {

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string Number(double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

bool ParseNumber(const std::string& text, double& value) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  // from_chars takes no sign of its own after "+", so "+-1" stays refused.
  if (first == last || (first != text.data() && *first == '-')) return false;
  double v = 0;
  auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
  // Refuses overflow such as "1e999", leftovers as in "12dB", and the "inf" and "nan" that
  // from_chars itself accepts. value is untouched on failure.
  if (ec != std::errc() || end != last || !std::isfinite(v)) return false;
  value = v;
  return true;
}

}  // namespace quiverline::render
