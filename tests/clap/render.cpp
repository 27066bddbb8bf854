// Renders a stereo file through Quiverline.clap as a CLAP host does, for the render
// parity tests against quiverline-render. It takes the renderer's settings and its
// automation files ("SECONDS PARAMETER VALUE", '#' starts a comment) with the
// renderer's meaning: the options' values first, on the first sample, the program
// before the values so that they apply on top of it; each automation line at sample
// round(seconds × rate), in the order of the lines; lines at or after the end of the
// input left out. Texts become values through the plug-in's own text_to_value.
//
// usage: clap_render --block N [--start events|flush] [--program TEXT] [--semitones V]
//                    [--stages V] [--grain V] [--automation FILE] IN OUT
//   --start events  the options' values as events at sample 0 of the first block
//   --start flush   the options' values through a params.flush before activation
//
// Everything runs on the host's main thread but the audio-thread calls, which run on
// the test host's audio thread, the whole render as one job there.
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/clap/buffers.hpp"
#include "host/clap/events.hpp"
#include "host/clap/host.hpp"
#include "host/clap/library.hpp"
#include "host/clap/plugin.hpp"

namespace {

namespace th = marlin::testhost::clap;

constexpr const char* kPluginID = "com.hollowmere.quiverline";

struct Setting {
  std::string parameter;  // a parameter's name as params.get_info gives it
  std::string text;
};

struct Options {
  uint32_t block = 0;
  bool flushStart = false;
  std::vector<Setting> settings;  // in the order they apply
  std::optional<std::string> automation;
  std::string in, out;
};

// A parameter change at a sample of the render, in the plug-in's plain units.
struct Change {
  int64_t sample = 0;
  clap_id id = 0;
  double value = 0;
};

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Options parseOptions(int argc, char** argv) {
  Options o;
  std::optional<std::string> program, semitones, stages, grain;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--", 0) != 0) {
      files.push_back(a);
      continue;
    }
    if (i + 1 >= argc) throw Failure(a + " needs a value");
    const std::string v = argv[++i];
    if (a == "--block") {
      char* end = nullptr;
      const unsigned long n = std::strtoul(v.c_str(), &end, 10);
      if (*end != '\0' || n < 1 || n > 65536) throw Failure("--block: " + v + " is not from 1 to 65536");
      o.block = static_cast<uint32_t>(n);
    } else if (a == "--start") {
      if (v != "events" && v != "flush") throw Failure("--start: events or flush, not " + v);
      o.flushStart = v == "flush";
    } else if (a == "--program") {
      program = v;
    } else if (a == "--semitones") {
      semitones = v;
    } else if (a == "--stages") {
      stages = v;
    } else if (a == "--grain") {
      grain = v;
    } else if (a == "--automation") {
      o.automation = v;
    } else {
      throw Failure("unknown option " + a);
    }
  }
  if (o.block == 0 || files.size() != 2) throw Failure("usage: clap_render --block N [options] IN OUT");
  if (program) o.settings.push_back({"Program", *program});
  if (semitones) o.settings.push_back({"Semitones", *semitones});
  if (stages) o.settings.push_back({"Stages", *stages});
  if (grain) o.settings.push_back({"Granularity", *grain});
  o.in = files[0];
  o.out = files[1];
  return o;
}

std::string trimmed(const std::string& s) {
  const char* blanks = " \t\r\v\f";
  const size_t first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// The parameters as the host lists them, and the plug-in's text to value.
class Parameters {
 public:
  explicit Parameters(const th::Plugin& plugin) : plugin_(plugin) {
    const clap_plugin_params_t* params = plugin.Params();
    if (!params) throw Failure("the plug-in has no parameters extension");
    for (uint32_t i = 0; i < params->count(plugin.Raw()); ++i) {
      clap_param_info_t info{};
      if (!params->get_info(plugin.Raw(), i, &info)) throw Failure("get_info refused index " + std::to_string(i));
      infos_.push_back(info);
    }
  }

  const clap_param_info_t& Find(const std::string& name) const {
    for (const auto& info : infos_) {
      if (sameIgnoringCase(info.name, name)) return info;
    }
    throw Failure("no parameter named " + name);
  }

  // The plug-in's value for the text; for an enumerated parameter, as for
  // quiverline-render's programs, a whole number in its range also names the value
  // of that index when the plug-in reads the text as nothing else.
  double Value(const clap_param_info_t& info, const std::string& text) const {
    double v = 0;
    if (plugin_.Params()->text_to_value(plugin_.Raw(), info.id, text.c_str(), &v)) return v;
    char* end = nullptr;
    const double index = std::strtod(text.c_str(), &end);
    if ((info.flags & CLAP_PARAM_IS_ENUM) && !text.empty() && *end == '\0' && index == std::floor(index) &&
        index >= info.min_value && index <= info.max_value) {
      return index;
    }
    throw Failure(std::string(info.name) + " takes no value \"" + text + "\"");
  }

 private:
  const th::Plugin& plugin_;
  std::vector<clap_param_info_t> infos_;
};

std::vector<Change> readAutomation(const std::string& path, const Parameters& params, double rate, int64_t frames) {
  std::ifstream in(path);
  if (!in) throw Failure("cannot read " + path);
  std::vector<Change> out;
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    if (const size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    text = trimmed(text);
    if (text.empty()) continue;
    const size_t timeEnd = text.find_first_of(" \t");
    const size_t nameStart = text.find_first_not_of(" \t", timeEnd);
    const size_t nameEnd = text.find_first_of(" \t", nameStart);
    if (nameEnd == std::string::npos) throw Failure(path + ":" + std::to_string(line) + ": no value");
    char* end = nullptr;
    const std::string time = text.substr(0, timeEnd);
    const double seconds = std::strtod(time.c_str(), &end);
    if (*end != '\0' || !(seconds >= 0)) throw Failure(path + ":" + std::to_string(line) + ": bad time " + time);
    const clap_param_info_t& info = params.Find(text.substr(nameStart, nameEnd - nameStart));
    if (!(info.flags & CLAP_PARAM_IS_AUTOMATABLE)) throw Failure(std::string(info.name) + " cannot be automated");
    const double value = params.Value(info, trimmed(text.substr(nameEnd)));
    const double at = std::nearbyint(seconds * rate);
    if (at >= static_cast<double>(frames)) continue;
    out.push_back({static_cast<int64_t>(at), info.id, value});
  }
  return out;
}

struct Audio {
  int rate = 0;
  std::vector<float> frames;  // interleaved stereo
  int64_t Frames() const { return static_cast<int64_t>(frames.size() / 2); }
};

Audio readStereo(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) throw Failure(path + ": " + sf_strerror(nullptr));
  Audio a;
  a.rate = info.samplerate;
  a.frames.resize(static_cast<size_t>(info.frames) * 2);
  const bool ok = info.channels == 2 && sf_readf_float(f, a.frames.data(), info.frames) == info.frames;
  sf_close(f);
  if (!ok) throw Failure(path + ": not a stereo file that reads whole");
  return a;
}

void writeStereo(const std::string& path, const Audio& a) {
  SF_INFO info{};
  info.samplerate = a.rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) throw Failure(path + ": " + sf_strerror(nullptr));
  const bool ok = sf_writef_float(f, a.frames.data(), a.Frames()) == a.Frames();
  sf_close(f);
  if (!ok) throw Failure(path + ": write failed");
}

// Blocks of the given length (the last one shorter) with each change as an event at
// its offset in its block; every change carries over into the block it falls in.
Audio render(th::Plugin& plugin, const Audio& input, uint32_t block, const std::vector<Change>& changes) {
  if (!plugin.Start(input.rate, block)) throw Failure("activate or start_processing refused");
  Audio out{input.rate, std::vector<float>(input.frames.size())};
  th::StereoBuffers buffers(block);
  th::InputEvents events;
  bool failed = false;
  plugin.OnAudioThread([&] {
    size_t next = 0;
    for (int64_t done = 0; done < input.Frames();) {
      const auto n = static_cast<uint32_t>(std::min<int64_t>(block, input.Frames() - done));
      for (uint32_t i = 0; i < n; ++i) {
        buffers.Input(0)[i] = input.frames[2 * static_cast<size_t>(done + i)];
        buffers.Input(1)[i] = input.frames[2 * static_cast<size_t>(done + i) + 1];
      }
      events.Clear();
      for (; next < changes.size() && changes[next].sample < done + n; ++next) {
        events.Add(th::ParamValue(static_cast<uint32_t>(changes[next].sample - done), changes[next].id,
                                  changes[next].value));
      }
      buffers.OwnOutput().Clear();
      if (plugin.ProcessHere(*buffers.Block(n, events.List())) != CLAP_PROCESS_CONTINUE) {
        failed = true;
        return;
      }
      for (uint32_t i = 0; i < n; ++i) {
        out.frames[2 * static_cast<size_t>(done + i)] = buffers.Output(0)[i];
        out.frames[2 * static_cast<size_t>(done + i) + 1] = buffers.Output(1)[i];
      }
      done += n;
    }
  });
  plugin.Stop();
  if (failed) throw Failure("process failed");
  return out;
}

int run(int argc, char** argv) {
  const Options o = parseOptions(argc, argv);
  const Audio input = readStereo(o.in);

  th::Library library(QUIVERLINE_CLAP_BUNDLE);
  if (!library.Init()) throw Failure("the entry's init refused");
  th::Host host;
  auto plugin = th::Plugin::Create(library.Factory(), host, kPluginID);
  if (!plugin || !plugin->Init()) throw Failure("the plug-in would not be created and initialised");
  // An offline render, as quiverline-render asks of the VST3 bundle.
  if (const clap_plugin_render_t* r = plugin->Render(); r && !r->set(plugin->Raw(), CLAP_RENDER_OFFLINE)) {
    throw Failure("render.set refused offline rendering");
  }

  const Parameters params(*plugin);
  std::vector<Change> changes;
  for (const Setting& s : o.settings) {
    const clap_param_info_t& info = params.Find(s.parameter);
    changes.push_back({0, info.id, params.Value(info, s.text)});
  }
  if (o.flushStart) {
    th::InputEvents start;
    for (const Change& c : changes) start.Add(th::ParamValue(0, c.id, c.value));
    th::OutputEvents ignored;
    plugin->Flush(start.List(), ignored.List());
    changes.clear();
  }
  if (o.automation) {
    const auto lines = readAutomation(*o.automation, params, input.rate, input.Frames());
    changes.insert(changes.end(), lines.begin(), lines.end());
  }
  std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.sample < b.sample; });

  writeStereo(o.out, render(*plugin, input, o.block, changes));
  plugin.reset();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "clap_render: %s\n", e.what());
    return 1;
  }
}
