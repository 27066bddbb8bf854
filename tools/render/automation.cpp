/*
 * Turns an automation file into parameter changes placed on samples, in two passes. The first
 * needs nothing but the file and leaves names and values as text; the second needs the loaded
 * plug-in, the sample rate and the input's length. Each entry keeps its line number, so errors and
 * warnings of the second pass can still point into the file.
 */
#include "tools/render/automation.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tools/render/failure.hpp"
#include "tools/render/text.hpp"
#include "tools/render/values.hpp"

namespace quiverline::render {

namespace {

// No '\n' here, since getline removes it. '\r' is listed so that a file with CRLF line ends does
// not leave one at the end of a value.
constexpr const char* kBlanks = " \t\r\v\f";

std::string trimmed(const std::string& s) {
  size_t first = s.find_first_not_of(kBlanks);
  // Without this return an all-blank string would reach substr with npos, which throws.
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// The next blank-separated word of s from pos on; pos ends after it.
std::string word(const std::string& s, size_t& pos) {
  size_t first = s.find_first_not_of(kBlanks, pos);
  if (first == std::string::npos) {
    pos = s.size();
    return {};
  }
  size_t last = s.find_first_of(kBlanks, first);
  // A word that runs to the end of s leaves pos at s.size(), where the caller's substr(pos) still
  // gives an empty string; npos would make it throw.
  if (last == std::string::npos) last = s.size();
  pos = last;
  return s.substr(first, last - first);
}

std::string where(const std::string& path, int line) { return path + ":" + std::to_string(line) + ": "; }

}  // namespace

std::vector<AutomationLine> ReadAutomation(const std::string& path) {
  std::error_code ec;
  // Opening a folder for reading can succeed on Linux and fail only at the first read, hence the
  // check up front. A missing path gives false here and is reported by the open below.
  if (std::filesystem::is_directory(path, ec)) {
    throw Failure(kExitInput, "cannot read the automation file " + Quoted(path) + ": it is a folder");
  }
  std::ifstream in(path);
  if (!in) {
    throw Failure(kExitInput, "cannot read the automation file " + Quoted(path) + ": " + std::strerror(errno));
  }
  std::vector<AutomationLine> out;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    // The cut is made wherever '#' stands, so a value cannot contain one.
    if (size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    text = trimmed(text);
    if (text.empty()) continue;
    size_t pos = 0;
    AutomationLine a;
    a.line = line;
    std::string time = word(text, pos);
    a.parameter = word(text, pos);
    // "1.25 Program    Soft Flange   # note" gives the time "1.25", the parameter "Program" and
    // the value "Soft Flange". The parameter is one word, so a title with a blank in it cannot be
    // written here.
    a.value = trimmed(text.substr(pos));
    if (a.parameter.empty() || a.value.empty()) {
      throw Failure(kExitInput, where(path, line) + "expected \"SECONDS PARAMETER VALUE\", found " + Quoted(text));
    }
    if (!ParseNumber(time, a.seconds) || a.seconds < 0) {
      throw Failure(kExitInput, where(path, line) + Quoted(time) + " is not a time in seconds (0 or more)");
    }
    out.push_back(std::move(a));
  }
  // The end of the file also stops getline, but only a real read error sets bad().
  if (in.bad()) {
    throw Failure(kExitInput, "cannot read the automation file " + Quoted(path) + ": " + std::strerror(errno));
  }
  return out;
}

std::vector<Change> ResolveAutomation(const std::vector<AutomationLine>& lines, const std::string& path,
                                      const HostedPlugin& plugin, double sampleRate, int64_t frames,
                                      void (*warn)(const std::string&)) {
  std::vector<Change> out;
  for (const auto& a : lines) {
    const th::ParameterDescription* p = plugin.FindParameter(a.parameter);
    if (!p) {
      std::string known;
      for (const auto& q : plugin.Parameters()) known += (known.empty() ? "" : ", ") + q.title;
      throw Failure(kExitInput,
                    where(path, a.line) + "unknown parameter " + Quoted(a.parameter) + "; the parameters are " + known);
    }
    if (!(p->flags & kVst3CanAutomate)) {
      throw Failure(kExitInput, where(path, a.line) + p->title + " cannot be automated");
    }
    double value = 0;
    try {
      value = NormalizedFromText(plugin, *p, a.value);
    } catch (const ValueError& e) {
      throw Failure(kExitInput, where(path, a.line) + e.what());
    }
    // The nearest sample; the comparison in double also keeps huge times from
    // overflowing the conversion.
    double at = std::nearbyint(a.seconds * sampleRate);
    // With 48000 frames at 48000 Hz, 1.0 s rounds to sample 48000 and is dropped; the last sample
    // that can be reached is 47999. With negative frames the length is unknown and only the 2^62
    // limit applies.
    if ((frames >= 0 && at >= static_cast<double>(frames)) || at >= 0x1p62) {
      if (warn) {
        std::string end = frames >= 0
                              ? "the end of the input (" + Number(static_cast<double>(frames) / sampleRate) + " s)"
                              : "any input this tool can render";
        warn(where(path, a.line) + Number(a.seconds) + " s is at or after " + end + "; ignored");
      }
      continue;
    }
    out.push_back({static_cast<int64_t>(at), p->id, value});
  }
  return out;
}

}  // namespace quiverline::render
