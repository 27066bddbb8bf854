// quiverline-render's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quiverline::render {

struct Options {
  std::string input;  // empty with --demo and --list
  std::string output;
  bool demo = false;
  bool list = false;
  bool quiet = false;
  bool help = false;
  bool version = false;

  // Plain values; their ranges are the plug-in's and are checked once it is loaded.
  std::optional<double> semitones;
  std::optional<double> stages;
  std::optional<double> grain;
  std::optional<std::string> program;

  std::optional<std::string> automation;
  std::optional<std::string> format;
  std::optional<std::string> bundle;
  int32_t block = 512;
};

inline constexpr int32_t kMaxBlock = 65536;

// Reads the arguments after the program name; a mistake throws Failure(kExitUsage).
// With --help or --version nothing else is checked.
Options ParseOptions(int argc, const char* const* argv);

std::string HelpText(const std::vector<std::string>& bundleSearch);
std::string VersionText();

}  // namespace quiverline::render
