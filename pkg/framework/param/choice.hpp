// List parameters: a stepped parameter whose values are named options, displayed by
// name and parsed by name or alias.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pkg/framework/param/builder.hpp"

namespace marlin::framework::param {

struct ChoiceOption {
  double Value = 0;  // the plain value; options are meant to carry 0, 1, 2, ... in order
  std::string Name;
  std::vector<std::string> Aliases;  // also select this option, compared trimmed
};

// A builder for a list parameter over the options: range first..last value, one step
// per option, default the first value, flag kIsList. Without options the builder
// carries the ErrNoOptions error and a formatter that shows nothing.
Builder Choice(uint32_t id, std::string name, std::vector<ChoiceOption> options);

// The two hooks Choice installs. The formatter gives the name of the first option
// whose value equals the plain value exactly, else the name at the value truncated
// toward zero as an index, else "Unknown". The parser compares the text unchanged
// with each option's name, then trimmed with its aliases, ignoring letter case.
FormatFunc choiceFormatter(std::vector<ChoiceOption> options);
ParseFunc choiceParser(std::vector<ChoiceOption> options);

}  // namespace marlin::framework::param
