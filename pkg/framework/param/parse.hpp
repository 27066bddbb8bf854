// The text-to-number conversion behind ParseValue. It accepts exactly one number
// and nothing around it, in one of these forms (letters in any case):
//   [+|-] digits [. digits] [e [+|-] digits]     at least one mantissa digit
//   [+|-] 0x hexdigits [. hexdigits] p [+|-] digits
//   [+|-] inf | infinity | nan
// A number too large for a double fails; one too small rounds to zero.
#pragma once

#include <string_view>

#include "pkg/errors/errors.hpp"

namespace marlin::framework::param {

errors::Result<double> ParseFloat(std::string_view text);

}  // namespace marlin::framework::param
