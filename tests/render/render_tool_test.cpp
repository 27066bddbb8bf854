// quiverline-render run as a user runs it: its output against the same render made
// through the dlopen host, bit for bit; every kind of bad input answered with a
// message, a documented exit status and no file under the output's name; a killed
// render; the progress bar on a terminal and nowhere else; where it finds the bundle
// when installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include "host/module.hpp"
#include "render/audio_files.hpp"
#include "render/host_render.hpp"
#include "render/tool_run.hpp"

namespace marlin::testhost {
namespace {

namespace fs = std::filesystem;

const std::string kTool = QUIVERLINE_RENDER_TOOL;
const std::string kBundle = QUIVERLINE_BUNDLE;
// Where an installed tool finds the bundle after ~/.vst3: the system-wide folder,
// then the folder this build installs the bundle into.
const std::string kSystemBundle = "/usr/lib/vst3/Quiverline.vst3";
const std::string kConfiguredBundle = QUIVERLINE_INSTALLED_BUNDLE;

// Quiverline's parameter IDs, as its parameter list reports them.
constexpr ParamID kSemitones = 0, kGranularity = 1, kStages = 2, kMix = 3, kProgram = 4;

class RenderTool : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quiverline-render-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string Path(const std::string& name) const { return (dir / name).string(); }

  void WriteText(const std::string& name, const std::string& text) const { std::ofstream(Path(name)) << text; }

  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }

  // The tool with the test's bundle; the file names given are in the test's folder.
  ToolRun Run(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--bundle", kBundle});
    return RunTool(kTool, args);
  }

  fs::path dir;
};

// Where two renders first differ, or -1.
int64_t firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<int64_t>(i);
  }
  return a.size() == b.size() ? -1 : static_cast<int64_t>(std::min(a.size(), b.size()));
}

TEST_F(RenderTool, OutputEqualsTheHostRenderBitForBit) {
  struct Case {
    const char* name;
    int rate;
    int channels;
    int64_t frames;
    int32_t block;
    std::vector<std::string> options;
    std::string automation;  // empty: no --automation
    std::vector<PlainPoint> expected;
    std::string warning;  // expected on standard error; empty: nothing at all
  };
  const Case cases[] = {
      {"a fresh instance, in the default blocks", 48000, 2, 10000, 512, {}, "", {}, ""},
      {"options and automation on block boundaries and inside blocks",
       48000,
       2,
       12000,
       256,
       {"--program", "Soft Flange", "--semitones", "-5", "--stages", "7", "--grain", "30"},
       "# blocks of 256 frames at 48 kHz\n"
       "0.016 Semitones 7\n"              // 768: the first frame of the fourth block
       "0.0125   Stages\t3   # inside\n"  // 600: 88 frames into the third block
       "\n"
       "0.05 Granularity 12.5\n"     // 2400: 96 frames into the tenth block
       "0.064 Program WishyWoshy\n"  // 3072: a block boundary
       "0.1 Time 80\n"               // 4800, by the short name
       "0.1 semitones -12\n"         // the same frame, another parameter, any case
       "0.12 Mix 30\n"               // 5760
       "0.2 Program 1\n"             // 9600: a program by its number
       "0.24998 Stages 16\n",        // 11999.04: the last frame
       {{0, kProgram, 1},
        {0, kSemitones, -5},
        {0, kStages, 7},
        {0, kGranularity, 30},
        {600, kStages, 3},
        {768, kSemitones, 7},
        {2400, kGranularity, 12.5},
        {3072, kProgram, 3},
        {4800, kGranularity, 80},
        {4800, kSemitones, -12},
        {5760, kMix, 30},
        {9600, kProgram, 1},
        {11999, kStages, 16}},
       ""},
      {"mono at 22.05 kHz in blocks that do not divide the length",
       22050,
       1,
       5037,
       100,
       {"--semitones", "3"},
       "0.1 Semitones -7\n"  // 2205
       "0.3 Semitones 5\n",  // 6615: after the end, ignored with a warning
       {{0, kSemitones, 3}, {2205, kSemitones, -7}},
       "auto.txt:2: 0.3 s is at or after the end of the input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Audio in = TestSignal(c.rate, c.channels, c.frames);
    WriteAudio(Path("in.wav"), in);
    std::vector<std::string> args = {Path("in.wav"), Path("out.wav"), "--block", std::to_string(c.block)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    if (!c.automation.empty()) {
      WriteText("auto.txt", c.automation);
      args.insert(args.end(), {"--automation", Path("auto.txt")});
    }
    ToolRun run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    if (c.warning.empty()) {
      EXPECT_EQ(run.err, "") << "no progress bar when standard error is not a terminal";
    } else {
      EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
    }

    Audio out = ReadAudio(Path("out.wav"));
    EXPECT_EQ(out.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(out.rate, c.rate);
    ASSERT_EQ(out.channels, c.channels);
    auto want = HostRender(kBundle, in, c.block, c.expected);
    for (int ch = 0; ch < c.channels; ++ch) {
      EXPECT_EQ(firstDifference(out.Channel(ch), want[static_cast<size_t>(ch)]), -1) << "channel " << ch;
    }
    if (c.channels == 1) {
      EXPECT_EQ(firstDifference(want[0], want[1]), -1) << "a mono input gives two equal sides";
    }
    // The render differs from the unprocessed input, so the comparison compares something.
    EXPECT_NE(firstDifference(out.Channel(0), in.Channel(0)), -1);
  }
}

TEST_F(RenderTool, KeepsTheInputsRateAndWavFormatOrWritesFloatWav) {
  struct Case {
    const char* name;
    int inputFormat;
    int rate;
    std::vector<std::string> options;
    int outputFormat;
    double tolerance;  // against the host render of the input as read
  };
  const Case cases[] = {
      {"16-bit WAV stays 16-bit WAV",
       SF_FORMAT_WAV | SF_FORMAT_PCM_16,
       44100,
       {},
       SF_FORMAT_WAV | SF_FORMAT_PCM_16,
       2.0 / 32768},
      {"FLAC becomes float WAV", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 32000, {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0},
      {"AIFF becomes float WAV", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 96000, {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0},
      {"--format with an encoding",
       SF_FORMAT_WAV | SF_FORMAT_FLOAT,
       48000,
       {"--format", "flac:pcm24"},
       SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
       2.0 / 8388608},
      {"--format without one keeps the input's",
       SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
       48000,
       {"--format", "wav"},
       SF_FORMAT_WAV | SF_FORMAT_PCM_16,
       2.0 / 32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAudio(Path("in"), TestSignal(c.rate, 2, 3000, c.inputFormat));
    std::vector<std::string> args = {Path("in"), Path("out")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ToolRun run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    Audio out = ReadAudio(Path("out"));
    EXPECT_EQ(out.format, c.outputFormat);
    EXPECT_EQ(out.rate, c.rate);
    auto want = HostRender(kBundle, ReadAudio(Path("in")), 512, {});
    for (int ch = 0; ch < 2; ++ch) {
      auto got = out.Channel(ch);
      ASSERT_EQ(got.size(), want[static_cast<size_t>(ch)].size());
      if (c.tolerance == 0) {
        EXPECT_EQ(firstDifference(got, want[static_cast<size_t>(ch)]), -1);
        continue;
      }
      for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_NEAR(got[i], want[static_cast<size_t>(ch)][i], c.tolerance) << "channel " << ch << ", frame " << i;
      }
    }
  }
}

TEST_F(RenderTool, BadInputGetsAMessageAndAnExitStatusAndLeavesNoFile) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "@name" stands for the path of name in the test's folder
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      // The command line.
      {"an unknown option", {"@in.wav", "@out.wav", "--pitch", "3"}, 2, "unknown option \"--pitch\""},
      {"one file name", {"@in.wav"}, 2, "expected an input and an output file name"},
      {"an option without its value", {"@in.wav", "@out.wav", "--semitones"}, 2, "--semitones needs a value"},
      {"a value that is no number", {"@in.wav", "@out.wav", "--semitones", "five"}, 2, "\"five\" is not a number"},
      {"semitones out of range",
       {"@in.wav", "@out.wav", "--semitones", "12.5"},
       2,
       "--semitones: 12.5 is out of range for Semitones (-12 to 12)"},
      {"a grain out of range",
       {"@in.wav", "@out.wav", "--grain=0.5"},
       2,
       "--grain: 0.5 is out of range for Granularity (1 to 1000 ms)"},
      {"stages between steps",
       {"@in.wav", "@out.wav", "--stages", "4.5"},
       2,
       "--stages: 4.5 is not one of the 15 values of Stages (2 to 16)"},
      {"an unknown program",
       {"@in.wav", "@out.wav", "--program", "Hard Flanger"},
       2,
       "--program: unknown program \"Hard Flanger\"; the programs are \"Default\", \"Soft Flange\", \"Hard Flange\", "
       "\"WishyWoshy\""},
      {"a block of 0 frames", {"@in.wav", "@out.wav", "--block", "0"}, 2, "--block: \"0\" is not a whole number"},
      {"an unknown file type", {"@in.wav", "@out.wav", "--format", "mp4"}, 2, "unknown file type \"mp4\""},
      {"an unknown encoding", {"@in.wav", "@out.wav", "--format", "wav:pcm12"}, 2, "unknown encoding \"pcm12\""},
      // The input.
      {"a missing input", {"@missing.wav", "@out.wav"}, 3, "cannot read \"@missing.wav\": No such file or directory"},
      {"a folder as input", {"@folder", "@out.wav"}, 3, "cannot read \"@folder\": it is a folder"},
      {"a text file as input", {"@notes.txt", "@out.wav"}, 3, "not an audio file libsndfile reads"},
      {"three channels", {"@three.wav", "@out.wav"}, 3, "3 channels; only mono and stereo can be rendered"},
      {"a missing automation file",
       {"@in.wav", "@out.wav", "--automation", "@none.txt"},
       3,
       "cannot read the automation file \"@none.txt\": No such file or directory"},
      {"an automation line without a value",
       {"@in.wav", "@out.wav", "--automation", "@short.txt"},
       3,
       "@short.txt:3: expected \"SECONDS PARAMETER VALUE\", found \"0.5 Semitones\""},
      {"a negative time",
       {"@in.wav", "@out.wav", "--automation", "@negative.txt"},
       3,
       "@negative.txt:1: \"-1\" is not a time in seconds"},
      {"an unknown parameter",
       {"@in.wav", "@out.wav", "--automation", "@unknown.txt"},
       3,
       "@unknown.txt:2: unknown parameter \"Pitch\"; the parameters are Semitones, Granularity, Stages, Mix, Program"},
      {"an automated value out of range",
       {"@in.wav", "@out.wav", "--automation", "@range.txt"},
       3,
       "@range.txt:1: 101 is out of range for Mix (0 to 100 %)"},
      {"an automated program that does not exist",
       {"@in.wav", "@out.wav", "--automation", "@program.txt"},
       3,
       "@program.txt:1: unknown program \"Wishy\""},
      // The plug-in.
      {"a bundle that is not there",
       {"@in.wav", "@out.wav", "--bundle", "@Gone.vst3"},
       4,
       "cannot load the bundle \"@Gone.vst3\": no such folder"},
      {"a bundle whose library does not load",
       {"@in.wav", "@out.wav", "--bundle", "@Broken.vst3"},
       4,
       "cannot load the bundle \"@Broken.vst3\": dlopen"},
      // The output.
      {"an output folder that does not exist",
       {"@in.wav", "@nowhere/out.wav"},
       1,
       "no file can be created in \"@nowhere\": No such file or directory"},
      {"a folder as output", {"@in.wav", "@folder"}, 1, "cannot write \"@folder\": it is a folder"},
  };

  WriteAudio(Path("in.wav"), TestSignal(48000, 2, 2000));
  WriteAudio(Path("three.wav"), TestSignal(48000, 3, 100));
  WriteText("notes.txt", "not audio at all\n");
  fs::create_directory(dir / "folder");
  WriteText("short.txt", "# two good lines, then one without a value\n0 Semitones 1\n0.5 Semitones\n");
  WriteText("negative.txt", "-1 Semitones 3\n");
  WriteText("unknown.txt", "0 Semitones 1\n0.1 Pitch 3\n");
  WriteText("range.txt", "0 Mix 101\n");
  WriteText("program.txt", "0 Program Wishy\n");
  fs::create_directories(dir / "Broken.vst3/Contents" / kBundleArchitecture);
  WriteText(std::string("Broken.vst3/Contents/") + kBundleArchitecture + "/Broken.so", "not a library");
  // An output from an earlier render, which a failed one must leave as it was.
  WriteText("out.wav", "an earlier render");
  const auto before = Listing();

  auto expand = [&](std::string s) {
    for (size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, dir.string() + "/");
    return s;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(expand(a));
    ToolRun run = Run(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.err.rfind("quiverline-render: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(expand(c.message)), std::string::npos) << run.err;
    EXPECT_EQ(Listing(), before) << "no file added, none removed";
    std::ifstream old(Path("out.wav"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "an earlier render");
  }
}

TEST_F(RenderTool, AKilledRenderLeavesNoFileUnderTheOutputName) {
  // The input arrives through a pipe that the test holds open after half of the
  // file: the render waits for the rest, part-way through, until the signal comes.
  struct Case {
    int signal;
    bool temporaryRemoved;  // SIGKILL leaves the program no chance to clean up
  };
  const Case cases[] = {{SIGTERM, true}, {SIGINT, true}, {SIGHUP, true}, {SIGKILL, false}};
  WriteAudio(Path("source.wav"), TestSignal(48000, 2, 48000));
  std::ifstream source(Path("source.wav"), std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(source), {});

  for (const auto& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    const std::string fifo = Path("in.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    pid_t pid = StartTool(kTool, {"--bundle", kBundle, fifo, Path("out.wav"), "--block", "256"});

    // The pipe opens for writing once the program opens it for reading.
    ToolRun ended;
    int fd = -1;
    while ((fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
      ASSERT_EQ(errno, ENXIO);
      ASSERT_FALSE(ToolEnded(pid, &ended)) << "the render ended before it read its input";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    fcntl(fd, F_SETFL, 0);
    const size_t half = bytes.size() / 2;
    ASSERT_EQ(write(fd, bytes.data(), half), static_cast<ssize_t>(half));

    // Wait until the temporary file holds rendered audio: the render is under way.
    std::string temporary;
    for (;;) {
      ASSERT_FALSE(ToolEnded(pid, &ended)) << "the render ended with half of its input";
      for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.rfind(".out.wav.", 0) == 0 && e.file_size() > 100000) temporary = name;
      }
      if (!temporary.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(fs::exists(dir / "out.wav"));

    ASSERT_EQ(kill(pid, c.signal), 0);
    ToolRun run = WaitTool(pid);
    close(fd);
    EXPECT_EQ(run.signal, c.signal) << "ended by the signal, as the caller expects";
    EXPECT_FALSE(fs::exists(dir / "out.wav"));
    EXPECT_EQ(fs::exists(dir / temporary), !c.temporaryRemoved);
    fs::remove(dir / temporary);
    fs::remove(fifo);
  }
}

TEST_F(RenderTool, ShowsProgressOnlyOnATerminal) {
  // Without --bundle: the program finds the bundle built beside it.
  ToolRun plain = RunTool(kTool, {"--demo", Path("a.wav")});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(plain.out, "");

  ToolRun shown = RunToolOnTerminal(kTool, {"--demo", Path("b.wav")});
  ASSERT_EQ(shown.exitCode, 0) << shown.out;
  EXPECT_NE(shown.out.find("100%  4.0 of 4.0 s"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("real time"), std::string::npos) << shown.out;

  ToolRun quiet = RunToolOnTerminal(kTool, {"--demo", Path("c.wav"), "--quiet"});
  ASSERT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.out, "");
}

TEST_F(RenderTool, DemoRendersFourSecondsOfAudibleStereo) {
  ToolRun run = Run({"--demo", Path("demo.wav"), "--semitones", "7", "--grain", "40"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  Audio demo = ReadAudio(Path("demo.wav"));
  EXPECT_EQ(demo.rate, 48000);
  EXPECT_EQ(demo.channels, 2);
  EXPECT_EQ(demo.Frames(), 4 * 48000);
  for (int ch = 0; ch < 2; ++ch) {
    float peak = 0;
    for (float s : demo.Channel(ch)) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.05f) << "channel " << ch;
    EXPECT_LT(peak, 1.0f) << "channel " << ch;
  }
}

// An environment variable set for one test and put back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(RenderTool, InstalledItFindsTheBundleInHomeBeforeTheSystemFolderUnlessGivenOne) {
  // The installed layout: the program in a folder without a bundle beside it.
  fs::create_directories(dir / "bin");
  fs::copy_file(kTool, dir / "bin" / "quiverline-render");
  const std::string tool = Path("bin/quiverline-render");
  fs::create_directories(dir / "home");
  ScopedEnv home("HOME", Path("home"));
  const std::string userBundle = Path("home/.vst3/Quiverline.vst3");

  // Nothing in ~/.vst3: the system folder, then the build's own install folder.
  ToolRun none = RunTool(tool, {"--list"});
  if (fs::exists(kSystemBundle) || fs::exists(kConfiguredBundle)) {
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_NE(none.out.find("Semitones"), std::string::npos) << none.out;
  } else {
    EXPECT_EQ(none.exitCode, 4);
    size_t user = none.err.find("\"" + userBundle + "\"");
    size_t system = none.err.find("\"" + kSystemBundle + "\"");
    EXPECT_NE(none.err.find("found no plug-in bundle at \"" + Path("bin/Quiverline.vst3") + "\""), std::string::npos)
        << none.err;
    ASSERT_NE(user, std::string::npos) << none.err;
    ASSERT_NE(system, std::string::npos) << none.err;
    EXPECT_LT(user, system) << none.err;
    EXPECT_NE(none.err.find("give --bundle PATH"), std::string::npos) << none.err;
  }

  // A user's copy is taken.
  fs::create_directories(dir / "home" / ".vst3");
  fs::create_directory_symlink(kBundle, userBundle);
  ToolRun user = RunTool(tool, {"--demo", Path("demo.wav"), "--quiet"});
  ASSERT_EQ(user.exitCode, 0) << user.err;
  EXPECT_EQ(ReadAudio(Path("demo.wav")).Frames(), 4 * 48000);

  // It is taken even when it does not load, whatever the system folder holds: the
  // message names the copy the user has to mend.
  fs::remove(userBundle);
  const fs::path userLibrary = fs::path(userBundle) / "Contents" / kBundleArchitecture;
  fs::create_directories(userLibrary);
  std::ofstream(userLibrary / "Quiverline.so") << "not a library\n";
  ToolRun broken = RunTool(tool, {"--list"});
  EXPECT_EQ(broken.exitCode, 4);
  EXPECT_NE(broken.err.find("cannot load the bundle \"" + userBundle + "\": dlopen"), std::string::npos) << broken.err;

  // --bundle wins over every place looked at.
  ToolRun given = RunTool(tool, {"--list", "--bundle", kBundle});
  EXPECT_EQ(given.exitCode, 0) << given.err;

  // The help text shows the order with ~ rather than this user's folder.
  ToolRun help = RunTool(tool, {"--help"});
  size_t inHome = help.out.find("~/.vst3/Quiverline.vst3");
  size_t inSystem = help.out.find(kSystemBundle);
  ASSERT_NE(inHome, std::string::npos) << help.out;
  ASSERT_NE(inSystem, std::string::npos) << help.out;
  EXPECT_LT(inHome, inSystem);
  EXPECT_EQ(help.out.find(Path("home")), std::string::npos) << help.out;
}

TEST_F(RenderTool, HelpAndVersion) {
  ToolRun help = RunTool(kTool, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.err, "");
  for (const char* text : {"Usage: quiverline-render IN OUT", "--semitones S", "--stages N", "--grain MS",
                           "--program NAME", "--automation FILE", "--block N", "--bundle PATH", "--format", "--demo",
                           "--quiet", "Exit status:\n  0", "  4  the plug-in bundle does not load"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
  ToolRun version = RunTool(kTool, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind(std::string("quiverline-render ") + QUIVERLINE_VERSION + "\n", 0), 0u) << version.out;
}

}  // namespace
}  // namespace marlin::testhost
