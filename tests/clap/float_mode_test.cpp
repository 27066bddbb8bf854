// Whatever floating-point mode the host left its audio thread in, the CLAP process call
// renders the samples of the plain mode and hands the thread back in the host's mode,
// as the other formats do: a decaying tone runs through the subnormal range, where
// flush-to-zero would change the engine's arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "support/float_mode_checks.hpp"
#include "tests/clap/instance.hpp"

namespace quiverline_clap_tests {
namespace {

namespace ts = marlin::testsupport;
namespace fp = marlin::framework::process;

constexpr uint32_t kBlock = 240;
constexpr int64_t kFrames = 48000;

std::vector<float> renderDecay(const std::vector<th::Event>& start, ts::ControlWord mode) {
  ClapInstance c;
  th::InputEvents in;
  for (const auto& e : start) in.Add(e);
  th::OutputEvents out;
  c.plugin->Flush(in.List(), out.List());
  EXPECT_TRUE(c.plugin->Start(48000, kBlock));
  const std::vector<float> tone[2] = {ts::DecayingTone(kFrames, 0), ts::DecayingTone(kFrames, 1)};
  th::StereoBuffers buffers(kBlock);
  std::vector<float> rendered;
  for (int64_t at = 0; at < kFrames; at += kBlock) {
    for (int side = 0; side < 2; ++side) std::copy_n(tone[side].begin() + at, kBlock, buffers.Input(side).begin());
    c.plugin->OnAudioThread([&] {
      const ts::ThreadFloatMode host(mode);
      EXPECT_EQ(c.plugin->ProcessHere(*buffers.Block(kBlock)), CLAP_PROCESS_CONTINUE);
      {
        SCOPED_TRACE(testing::Message() << "after the block at " << at);
        ts::ExpectHostModeBack(mode);
      }
    });
    for (int side = 0; side < 2; ++side) {
      rendered.insert(rendered.end(), buffers.Output(side).begin(), buffers.Output(side).end());
    }
  }
  return rendered;
}

TEST(ClapFloatMode, EveryHostModeRendersThePlainModesSamples) {
  const struct {
    const char* name;
    std::vector<th::Event> start;
  } settings[] = {
      {"defaults", {}},
      {"-7 semitones, 16 stages", {th::ParamValue(0, kSemitones, -7), th::ParamValue(0, kStages, 16)}},
      {"Hard Flange", {th::ParamValue(0, kProgram, 2)}},
  };
  for (const auto& s : settings) {
    SCOPED_TRACE(s.name);
    ts::ExpectEveryModeRendersThePlainSamples([&](ts::ControlWord mode) { return renderDecay(s.start, mode); });
  }
}

}  // namespace
}  // namespace quiverline_clap_tests
