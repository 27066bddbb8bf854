// Parameter values as users give them, in the plug-in's plain units, checked against
// the plug-in's own ranges and turned into the normalised values it takes.
#pragma once

#include <stdexcept>
#include <string>

#include "tools/render/plugin.hpp"

namespace quiverline::render {

// A value the plug-in cannot take; the message names the parameter and its range.
class ValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The normalised value of a plain one: within the range the plug-in converts 0 and 1
// to, and on one of its steps for a stepped parameter.
double NormalizedFromPlain(const HostedPlugin& plugin, const th::ParameterDescription& p, double plain);

// The normalised value of a text: a program name (exactly, or ignoring case when
// that is unique) or a program number for the program-change parameter, a number
// in plain units for the others.
double NormalizedFromText(const HostedPlugin& plugin, const th::ParameterDescription& p, const std::string& text);

// "Semitones (-12 to 12)", "Granularity (1 to 1000 ms)": a parameter as messages name it.
std::string Describe(const HostedPlugin& plugin, const th::ParameterDescription& p);

}  // namespace quiverline::render
