/*
 * Turns the text given for a parameter into the normalised value from 0 to 1 that the plug-in
 * takes. Program changes are looked up by name or index and other parameters parsed as numbers;
 * both paths end in NormalizedFromPlain, which checks range and steps. The range comes from the
 * plug-in's own conversion of 0 and 1, and unusable input ends in a ValueError.
 */
#include "tools/render/values.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "tools/render/text.hpp"

namespace quiverline::render {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string programNames(const std::vector<std::string>& programs) {
  std::string out;
  for (const auto& name : programs) out += (out.empty() ? "" : ", ") + Quoted(name);
  return out;
}

// Tries an exact name, then one ignoring case, then an index counted from 0. Names come first, so
// "3" picks a program called "3" before the fourth in the list.
double programFromText(const HostedPlugin& plugin, const th::ParameterDescription& p, const std::string& text) {
  const auto& programs = plugin.Programs();
  int found = -1;
  for (size_t i = 0; i < programs.size() && found < 0; ++i) {
    if (programs[i] == text) found = static_cast<int>(i);
  }
  for (size_t i = 0; i < programs.size() && found < 0; ++i) {
    if (lower(programs[i]) != lower(text)) continue;
    // Two names that differ only in case: the text picks neither.
    if (std::count_if(programs.begin(), programs.end(), [&](const auto& n) { return lower(n) == lower(text); }) > 1)
      break;
    found = static_cast<int>(i);
  }
  double index = 0;
  // A text that matches several names only by case also gets here. Fractions are refused, and the
  // bounds are checked before the cast to int.
  if (found < 0 && ParseNumber(text, index) && index == std::floor(index) && index >= 0 &&
      index < static_cast<double>(programs.size())) {
    found = static_cast<int>(index);
  }
  if (found < 0) {
    if (programs.empty()) throw ValueError("the plug-in names no programs");
    throw ValueError("unknown program " + Quoted(text) + "; the programs are " + programNames(programs));
  }
  // The index serves as the parameter's plain value, so it must still pass the range and step
  // checks.
  return NormalizedFromPlain(plugin, p, found);
}

}  // namespace

std::string Describe(const HostedPlugin& plugin, const th::ParameterDescription& p) {
  double lo = plugin.ToPlain(p, 0), hi = plugin.ToPlain(p, 1);
  if (lo > hi) std::swap(lo, hi);
  return p.title + " (" + Number(lo) + " to " + Number(hi) + (p.units.empty() ? "" : " " + p.units) + ")";
}

double NormalizedFromPlain(const HostedPlugin& plugin, const th::ParameterDescription& p, double plain) {
  double lo = plugin.ToPlain(p, 0), hi = plugin.ToPlain(p, 1);
  // A plug-in may map 0 to the higher end of the range.
  if (lo > hi) std::swap(lo, hi);
  // Written as a negation so that a NaN is refused as well.
  if (!(plain >= lo && plain <= hi)) {
    throw ValueError(Number(plain) + " is out of range for " + Describe(plugin, p));
  }
  if (p.stepCount > 0) {
    // A stepCount of 4 over 0 to 10 gives steps of 2.5 and five values: 7.5 yields k = 3 and
    // passes, 7 yields 2.8 and is refused. The tolerance absorbs rounding in the division.
    double step = (hi - lo) / p.stepCount;
    double k = (plain - lo) / step;
    if (std::fabs(k - std::nearbyint(k)) > 1e-9) {
      throw ValueError(Number(plain) + " is not one of the " + std::to_string(p.stepCount + 1) + " values of " +
                       Describe(plugin, p) + ", which go in steps of " + Number(step));
    }
  }
  // The clamp catches a conversion that lands slightly outside 0 to 1.
  return std::clamp(plugin.ToNormalized(p, plain), 0.0, 1.0);
}

double NormalizedFromText(const HostedPlugin& plugin, const th::ParameterDescription& p, const std::string& text) {
  if (p.IsProgramChange()) return programFromText(plugin, p, text);
  double plain = 0;
  if (!ParseNumber(text, plain)) throw ValueError(Quoted(text) + " is not a number for " + Describe(plugin, p));
  return NormalizedFromPlain(plugin, p, plain);
}

}  // namespace quiverline::render
