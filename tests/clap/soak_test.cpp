// Quiverline.clap with both of a host's threads busy at once, as the format allows:
// an audio thread processing blocks with parameter and program events while the
// main thread reads values, formats and parses them, saves and loads state and
// answers the plug-in's callback requests. A fixed number of blocks and of main
// thread rounds; run under ThreadSanitizer (label tsan), any race in the adapter or
// below it is a failure, and so is any wrong answer on either thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "tests/clap/instance.hpp"

namespace quiverline_clap_tests {
namespace {

constexpr uint32_t kFrames = 64;
constexpr int kBlocks = 3000;
// The main thread goes on past these while the audio thread still runs, up to the cap.
constexpr int kMainRounds = 400;
constexpr int kMainRoundsCap = 100000;
constexpr clap_id kAll[] = {kSemitones, kGranularity, kStages, kMix, kProgram};

struct Range {
  double min, max;
};

// What the audio thread saw go wrong; read after it is joined.
struct AudioReport {
  int badStatus = 0;
  int unordered = 0;
  int notFinite = 0;
  int programEvents = 0;
};

// Block b's events: a value for one parameter at an offset that moves through the
// block, and every 50th block a program change.
void eventsOf(int b, th::InputEvents& in) {
  in.Clear();
  const auto at = static_cast<uint32_t>((b * 7) % kFrames);
  switch (b % 4) {
    case 0:
      in.Add(th::ParamValue(at, kSemitones, -12.0 + (b % 25)));
      break;
    case 1:
      in.Add(th::ParamValue(at, kGranularity, 1.0 + (b % 999)));
      break;
    case 2:
      in.Add(th::ParamValue(at, kStages, 2.0 + (b % 15)));
      break;
    default:
      in.Add(th::ParamValue(at, kMix, b % 101));
      break;
  }
  if (b % 50 == 0) in.Add(th::ParamValue(kFrames - 1, kProgram, (b / 50) % 4));
  in.SortByTime();
}

TEST(ClapSoak, ProcessingRacesParameterReadsAndStateOnTheMainThread) {
  ClapInstance c;
  ASSERT_TRUE(c.plugin);
  const clap_plugin_params_t* params = c.plugin->Params();
  const clap_plugin_state_t* state = c.plugin->State();
  ASSERT_TRUE(params && state);
  const clap_plugin_t* raw = c.plugin->Raw();

  std::vector<Range> ranges;
  for (uint32_t i = 0; i < params->count(raw); ++i) {
    clap_param_info_t info{};
    ASSERT_TRUE(params->get_info(raw, i, &info));
    ASSERT_EQ(info.id, kAll[i]);
    ranges.push_back({info.min_value, info.max_value});
  }
  ASSERT_EQ(ranges.size(), std::size(kAll));

  // Two states to load on the main thread: a program's and an edited one.
  th::InputEvents setup{th::ParamValue(0, kProgram, 2)};
  th::OutputEvents ignored;
  c.plugin->Flush(setup.List(), ignored.List());
  const std::vector<uint8_t> program = c.Save();
  setup.Clear();
  setup.Add(th::ParamValue(0, kSemitones, -5));
  setup.Add(th::ParamValue(0, kGranularity, 333));
  c.plugin->Flush(setup.List(), ignored.List());
  const std::vector<uint8_t> edited = c.Save();
  ASSERT_FALSE(program.empty());
  ASSERT_NE(program, edited);

  ASSERT_TRUE(c.plugin->Start(48000, kFrames));
  std::latch start(2);
  AudioReport report;
  std::atomic<int> blocksDone{0};
  std::thread audio([&] {
    c.host.MarkAudioThread(std::this_thread::get_id());
    th::StereoBuffers buffers(kFrames);
    th::InputEvents in;
    th::OutputEvents out;
    uint32_t phase = 0;
    start.arrive_and_wait();
    for (int b = 0; b < kBlocks; ++b) {
      for (uint32_t i = 0; i < kFrames; ++i, ++phase) {
        buffers.Input(0)[i] = static_cast<float>(0.5 * std::sin(0.031 * phase));
        buffers.Input(1)[i] = static_cast<float>(0.4 * std::sin(0.017 * phase));
      }
      eventsOf(b, in);
      out.Clear();
      if (c.plugin->ProcessHere(*buffers.Block(kFrames, in.List(), out.List())) != CLAP_PROCESS_CONTINUE) {
        ++report.badStatus;
      }
      if (!out.InTimeOrder()) ++report.unordered;
      report.programEvents += static_cast<int>(out.OfType(CLAP_EVENT_PARAM_VALUE).size());
      for (int ch = 0; ch < 2; ++ch) {
        for (float v : buffers.Output(ch).first(kFrames)) report.notFinite += !std::isfinite(v);
      }
      blocksDone.store(b + 1, std::memory_order_release);
    }
    c.host.UnmarkAudioThread(std::this_thread::get_id());
  });

  start.arrive_and_wait();
  int loads = 0;
  int overlapping = 0;  // rounds begun while the audio thread was between blocks of its run
  int round = 0;
  for (; round < kMainRoundsCap; ++round) {
    const int done = blocksDone.load(std::memory_order_acquire);
    if (round >= kMainRounds && done == kBlocks) break;
    overlapping += done > 0 && done < kBlocks;
    for (size_t i = 0; i < std::size(kAll); ++i) {
      double v = NAN;
      ASSERT_TRUE(params->get_value(raw, kAll[i], &v));
      ASSERT_TRUE(std::isfinite(v) && v >= ranges[i].min && v <= ranges[i].max) << kAll[i] << ": " << v;
      char text[64] = {};
      ASSERT_TRUE(params->value_to_text(raw, kAll[i], v, text, sizeof text)) << kAll[i];
      double parsed = NAN;
      ASSERT_TRUE(params->text_to_value(raw, kAll[i], text, &parsed)) << kAll[i] << ": " << text;
      ASSERT_TRUE(parsed >= ranges[i].min && parsed <= ranges[i].max);
    }
    th::OutStream saved;
    ASSERT_TRUE(c.plugin->Save(saved));
    ASSERT_FALSE(saved.Bytes().empty());
    // What one round saved loads in the next; every third round a state of its own.
    const std::vector<uint8_t>& next = round % 3 == 0 ? (round % 2 ? program : edited) : saved.Bytes();
    th::InStream in(next, {.maxRead = 7});
    ASSERT_TRUE(c.plugin->Load(in)) << "round " << round;
    ++loads;
    c.host.RunCallback();
  }
  audio.join();

  EXPECT_EQ(report.badStatus, 0);
  EXPECT_EQ(report.unordered, 0);
  EXPECT_EQ(report.notFinite, 0);
  EXPECT_GT(report.programEvents, 0) << "no program change reached the host";
  EXPECT_EQ(loads, round);
  EXPECT_GT(overlapping, 0) << "the main thread's rounds never overlapped the audio thread's blocks";
  for (const th::HostCall& call : c.host.CallsOf("log")) ADD_FAILURE() << "logged: " << call.text;

  // Settled: a state loaded now reads back as itself.
  th::InStream last(edited);
  ASSERT_TRUE(c.plugin->Load(last));
  EXPECT_EQ(c.Save(), edited);
  EXPECT_FLOAT_EQ(c.Value(kSemitones), -5);
  EXPECT_FLOAT_EQ(c.Value(kGranularity), 333);
}

}  // namespace
}  // namespace quiverline_clap_tests
