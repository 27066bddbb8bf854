/*
 * Turns the command line into an Options value and builds the help and version texts. One loop
 * over the arguments sorts them into flags, options with a value and file names; how many file
 * names are right depends on the mode, so they are counted after the loop. Mistakes leave as a
 * Failure made by one helper, which gives them the same exit code and hint. Numbers are only
 * parsed here, except for the block size, whose limits do not depend on the plug-in.
 */
#include "tools/render/options.hpp"

#include <sndfile.h>

#include <cmath>
#include <string_view>
#include <vector>

#include "tools/render/failure.hpp"
#include "tools/render/text.hpp"

namespace quiverline::render {

namespace {

// Returns the failure instead of throwing it, so that the throw stands at the call and control
// visibly ends there.
Failure usage(const std::string& message) { return Failure(kExitUsage, message + " (see --help)"); }

double number(const std::string& option, const std::string& text) {
  double v = 0;
  if (!ParseNumber(text, v)) throw usage(option + ": " + Quoted(text) + " is not a number");
  return v;
}

int32_t blockSize(const std::string& text) {
  double v = 0;
  // "1.5" fails because its floor is 1, and a NaN because it is unequal even to itself. 1 and
  // 65536 pass, 0 and 65537 do not. The range has to be checked before the cast, since converting
  // a double that does not fit int32_t is undefined.
  if (!ParseNumber(text, v) || v != std::floor(v) || v < 1 || v > kMaxBlock) {
    throw usage("--block: " + Quoted(text) + " is not a whole number from 1 to " + std::to_string(kMaxBlock));
  }
  return static_cast<int32_t>(v);
}

}  // namespace

// Options and file names may be mixed in any order. An option given twice keeps its last value, as
// each assignment overwrites the one before.
Options ParseOptions(int argc, const char* const* argv) {
  Options o;
  std::vector<std::string> files;
  bool optionsEnded = false;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" and an empty argument count as file names. Any other name that begins with '-'
    // has to come after "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Returns at once: arguments to the right are not read, while a mistake to the left has
    // already thrown.
    if (arg == "-h" || arg == "--help") {
      o.help = true;
      return o;
    }
    if (arg == "--version") {
      o.version = true;
      return o;
    }
    if (arg == "-q" || arg == "--quiet") {
      o.quiet = true;
      continue;
    }
    if (arg == "--demo") {
      o.demo = true;
      continue;
    }
    if (arg == "--list") {
      o.list = true;
      continue;
    }

    // The options with a value, as "--name VALUE" or "--name=VALUE".
    std::string name = arg;
    // Unset means that no '=' was found and the next argument is to be taken; "--program=" sets it
    // to an empty string and takes nothing more.
    std::optional<std::string> value;
    // Split at the first '=', so "--bundle=/a=b" gives the value "/a=b". A flag written as
    // "--quiet=1" is split too, and its name is then refused because the table below does not hold
    // it.
    if (size_t eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    // Keep this table in step with the assignments below: a name found only here would be accepted
    // and its value dropped, and one found only there would be reported as unknown.
    static const std::string_view withValue[] = {"--semitones",  "--stages", "--grain",  "--program",
                                                 "--automation", "--block",  "--bundle", "--format"};
    bool known = false;
    for (std::string_view w : withValue) known = known || name == w;
    if (!known) throw usage("unknown option " + Quoted(arg));
    if (!value) {
      if (i + 1 >= argc) throw usage(name + " needs a value");
      // Taken even when it begins with '-', which is what lets "--semitones -7" work. It also
      // means that "--program --quiet" asks for a program called "--quiet". The increment keeps
      // the loop from reading the value again as an argument.
      value = argv[++i];
    }

    if (name == "--semitones") o.semitones = number(name, *value);
    if (name == "--stages") o.stages = number(name, *value);
    if (name == "--grain") o.grain = number(name, *value);
    if (name == "--program") o.program = *value;
    if (name == "--automation") o.automation = *value;
    if (name == "--block") o.block = blockSize(*value);
    if (name == "--bundle") o.bundle = *value;
    if (name == "--format") o.format = *value;
  }

  // Tested before --demo, so with both given the list wins and no output name is needed.
  if (o.list) {
    if (!files.empty()) throw usage("--list takes no file names");
    return o;
  }
  if (o.demo) {
    if (files.size() != 1) throw usage("--demo takes one file name, the output");
    o.output = files[0];
  } else {
    if (files.size() != 2) throw usage("expected an input and an output file name");
    o.input = files[0];
    o.output = files[1];
  }
  // An empty argument is counted as a file name above, so the count alone does not rule this out.
  if (o.output.empty()) throw usage("the output file name is empty");
  return o;
}

std::string HelpText(const std::vector<std::string>& bundleSearch) {
  // The places as one sentence, wrapped under the option's description: help2man
  // joins the lines of a description into one paragraph anyway.
  std::string places = "the bundle to load; by default the first that exists of";
  for (size_t i = 0; i < bundleSearch.size(); ++i) {
    // Three places read "a, b and c", two read "a and b".
    places += (i == 0 ? " " : i + 1 == bundleSearch.size() ? " and " : ", ") + bundleSearch[i];
  }
  // 23 is the width of "  --bundle PATH        " in the text below and of the indent put after
  // each line break; the three have to change together. That leaves 57 characters for the
  // description.
  constexpr size_t kWidth = 80 - 23;  // right of the options' column, within 80
  std::string wrapped, line;
  // Greedy wrapping: each word joins the current line while it fits. After the last word begin is
  // one past the end of places, which ends the loop.
  for (size_t begin = 0; begin < places.size();) {
    size_t end = places.find(' ', begin);
    if (end == std::string::npos) end = places.size();
    std::string word = places.substr(begin, end - begin);
    // A word longer than the width, such as a deep path, gets a line of its own and is not split.
    // The test for an empty line keeps a blank line from being put before it.
    if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
      wrapped += line + "\n                       ";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    begin = end + 1;
  }
  // The last line is still unwritten when the loop ends. Its newline also separates it from the
  // --demo entry that follows in the text.
  wrapped += line + "\n";
  // The block limit comes from kMaxBlock, but the default of 512 and the exit codes are typed out,
  // so a change to Options::block or ExitCode has to be made here as well.
  return "Usage: quiverline-render IN OUT [OPTIONS]\n"
         "  or:  quiverline-render --demo OUT [OPTIONS]\n"
         "  or:  quiverline-render --list [--bundle PATH]\n"
         "\n"
         "Renders the audio file IN through the Quiverline pitch shifter into OUT. The plug-in is\n"
         "loaded from its VST3 bundle and driven through its VST3 interfaces, as a host does.\n"
         "IN may be any file libsndfile reads; a mono file is shifted as two equal channels and\n"
         "written as mono. OUT keeps IN's sample rate, and IN's format when IN is a WAV file;\n"
         "otherwise OUT is a 32-bit float WAV file. OUT appears only once it is complete.\n"
         "\n"
         "Without parameter options the plug-in starts as a freshly inserted instance does.\n"
         "Values are in the plug-in's own units and ranges (see --list).\n"
         "\n"
         "Options:\n"
         "  --semitones S        pitch shift in semitones\n"
         "  --stages N           number of grain stages\n"
         "  --grain MS           grain length (Granularity) in milliseconds\n"
         "  --program NAME       start from this factory program; the options above apply after it\n"
         "  --automation FILE    parameter changes over time, applied at their exact sample\n"
         "  --block N            frames per process call, 1 to " +
         std::to_string(kMaxBlock) +
         " (default 512)\n"
         "  --format TYPE[:ENC]  output file type (wav, flac, aiff, ...) and encoding\n"
         "                       (pcm16, pcm24, pcm32, float, double, ...), e.g. flac:pcm24\n"
         "  --bundle PATH        " +
         wrapped +
         "  --demo               render a short built-in phrase instead of IN\n"
         "  --list               list the plug-in's parameters and programs, then exit\n"
         "  -q, --quiet          no progress bar and no warnings\n"
         "  -h, --help           show this text\n"
         "  --version            show the version\n"
         "\n"
         "The progress bar appears on standard error only when it is a terminal.\n"
         "\n"
         "Automation file: one change per line, \"SECONDS PARAMETER VALUE\", for example\n"
         "  0.5  Semitones  -7\n"
         "  1.25 Program    Soft Flange   # a program by name\n"
         "PARAMETER is a name or short name from --list (any case) or a parameter ID; VALUE is\n"
         "in the parameter's units. '#' starts a comment; blank lines are ignored.\n"
         "\n"
         "Exit status:\n"
         "  0  the output was written\n"
         "  1  the output could not be written\n"
         "  2  bad command line: unknown option, missing file name, a value that is not a\n"
         "     number or out of range, an unknown program or format\n"
         "  3  bad input: an audio file that is missing, unreadable, in a format libsndfile\n"
         "     cannot read or with more than two channels; an automation file that is missing\n"
         "     or has a line that does not parse (its line number is shown)\n"
         "  4  the plug-in bundle does not load, or the plug-in refuses to set up or process\n"
         "A render that fails or is interrupted leaves OUT as it was.\n";
}

// The second line comes from libsndfile at run time, so it names the library in use and not the
// one the program was built against.
std::string VersionText() {
  return std::string("quiverline-render ") + QUIVERLINE_VERSION + "\n" + sf_version_string() + "\n";
}

}  // namespace quiverline::render
