// Automation files: one parameter change per line, "SECONDS PARAMETER VALUE", with
// '#' starting a comment. Reading checks the syntax; resolving checks the names and
// values against the plug-in and places each change on its sample.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/render/plugin.hpp"

namespace quiverline::render {

struct AutomationLine {
  int line = 0;  // counted from 1
  double seconds = 0;
  std::string parameter;
  std::string value;  // the rest of the line: program names may hold blanks
};

// Throws Failure(kExitInput) for a file that cannot be read, or with "FILE:LINE: "
// before the message for a line that does not parse.
std::vector<AutomationLine> ReadAutomation(const std::string& path);

// One normalised value for the plug-in at one sample of the render.
struct Change {
  int64_t sample = 0;
  ParamID id = 0;
  double value = 0;
};

// The changes of the lines at sample round(seconds × sample rate), in the order of the
// lines. An unknown parameter, one that cannot be automated or a value the plug-in
// cannot take throws Failure(kExitInput) with the line. Lines at or after the end of
// an input of known length (frames ≥ 0) can never apply: they are reported through
// warn and left out.
std::vector<Change> ResolveAutomation(const std::vector<AutomationLine>& lines, const std::string& path,
                                      const HostedPlugin& plugin, double sampleRate, int64_t frames,
                                      void (*warn)(const std::string&));

}  // namespace quiverline::render
