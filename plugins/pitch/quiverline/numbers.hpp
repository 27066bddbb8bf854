// The roundings and the number text the processor and the editor share, so that what
// the panel shows is computed as the engine's values are.
#pragma once

#include <charconv>
#include <cmath>
#include <string>

namespace quiverline {

// Round half to even, as the engine sizes and the panel's values are specified;
// nearbyint honours the default rounding mode, which is to-nearest-even.
inline double roundHalfEven(double x) { return std::nearbyint(x); }

// x rounded to single precision and widened again.
inline double single(double x) { return static_cast<double>(static_cast<float>(x)); }

// printf's %.<digits>g in the "C" locale (shortest of fixed and exponent form, trailing
// zeros dropped, exact ties to even), whatever locale the host set for the process:
// to_chars never writes a decimal comma. The texts are short enough for std::string's
// inline buffer, so a repaint check allocates nothing.
inline std::string general(double v, int digits) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
  return std::string(buf, res.ptr);
}

}  // namespace quiverline
