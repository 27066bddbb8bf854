// A whole session through the host — startup overrides, a program change in the
// audio stream, automation at several offsets, a controller edit between blocks —
// compared bit for bit with grain engine channels driven directly with the sizes,
// stage counts and pitches those events must produce.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "host/host.hpp"
#include "host_tests/quiverline_instance.hpp"
#include "internal/tarngranular/channel.hpp"

namespace marlin::testhost {
namespace {

constexpr double kRate = 44100;
constexpr int32_t kBlock = 256;

double single(double x) { return static_cast<double>(static_cast<float>(x)); }

// The engine configuration one stretch of samples must run with.
struct Expect {
  int32_t from;  // first sample of the block it applies to
  int64_t size;
  int64_t count;
  double pitch;
};

int64_t grainSamples(double ms) { return static_cast<int64_t>(std::nearbyint(single(ms) * 0.001 * kRate)) + 1; }

bool subnormal(float x) { return std::fpclassify(x) == FP_SUBNORMAL; }

// What leaves the plug-in for an engine sample: the sample itself, or for a
// subnormal a zero of the same sign.
float leaving(float engineSample) { return subnormal(engineSample) ? std::copysign(0.0f, engineSample) : engineSample; }

class QuiverlineSession : public QuiverlineHost {
 protected:
  void SetUp() override {
    QuiverlineHost::SetUp();
    ap = inst.processor.get();
    Vst3ProcessSetup setup = MakeProcessSetup(kRate, kBlock);
    ASSERT_EQ(ap->vtbl->setupProcessing(ap, &setup), kVst3ResultOk);
    ASSERT_EQ(inst.component->vtbl->setActive(inst.component.get(), 1), kVst3ResultOk);
    ASSERT_EQ(ap->vtbl->setProcessing(ap, 1), kVst3ResultOk);
    for (auto& ch : engine) ch.Reserve(static_cast<int64_t>(kRate) + 1);
  }

  // Runs one block with the changes (id, offset, value) through the plug-in and the
  // expected configurations through the reference channels, and compares every bit.
  void Block(const std::vector<std::tuple<ParamID, int32_t, double>>& changes, const std::vector<Expect>& expect,
             int32_t n = kBlock) {
    auto host = MakeHost<HostParameterChanges>();
    for (auto [id, offset, value] : changes) host->Add(id, offset, value);
    block.SetParameterChanges(host->Changes());
    std::vector<float> in[2];
    for (int side = 0; side < 2; ++side) {
      in[side].resize(static_cast<size_t>(n));
      for (int32_t k = 0; k < n; ++k) {
        float t = static_cast<float>(sampleClock + k);
        in[side][static_cast<size_t>(k)] = side == 0 ? std::sin(0.031f * t) : 0.5f * std::cos(0.017f * t);
        block.Input(side)[static_cast<size_t>(k)] = in[side][static_cast<size_t>(k)];
      }
    }
    ASSERT_EQ(ap->vtbl->process(ap, block.Data(n)), kVst3ResultOk);

    for (int side = 0; side < 2; ++side) {
      for (size_t e = 0; e < expect.size(); ++e) {
        const Expect& x = expect[e];
        int32_t to = e + 1 < expect.size() ? expect[e + 1].from : n;
        engine[side].Configure(x.size, x.count, x.pitch);
        for (int32_t k = x.from; k < to; ++k) {
          float made = engine[side].Process(in[side][static_cast<size_t>(k)]);
          engineSubnormals += subnormal(made) ? 1 : 0;
          float want = leaving(made);
          float got = block.Output(side)[static_cast<size_t>(k)];
          ASSERT_FALSE(subnormal(got)) << "block at " << sampleClock << ", side " << side << ", sample " << k;
          ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0)
              << "block at " << sampleClock << ", side " << side << ", sample " << k << ": " << got << " vs " << want;
        }
      }
    }
    sampleClock += n;
  }

  Vst3IAudioProcessor* ap = nullptr;
  StereoBlock block{kBlock};
  tarngranular::Channel engine[2];
  int64_t sampleClock = 0;
  int64_t engineSubnormals = 0;
};

TEST_F(QuiverlineSession, OutputMatchesTheEngineBitForBit) {
  // A fresh instance: pitch 0.01, a 2-sample grain, 2 stages.
  Block({}, {{0, 2, 2, single(0.01)}});

  // Soft Flange at offset 0 (Semitones 2, factory grain 0.02 ms, 2 stages), then
  // Semitones to 0.75 at 100 (plain 6) and Stages to 0.5 at 200 (plain 9).
  Block({{4, 0, 1.0 / 3}, {0, 100, 0.75}, {2, 200, 0.5}},
        {{0, grainSamples(0.02), 2, 2.0}, {100, grainSamples(0.02), 2, 6.0}, {200, grainSamples(0.02), 9, 6.0}});

  // Granularity automated at 50 drops the factory grain length: its own value counts.
  const double grainMs = single(1 + single(0.1) * 999);
  Block({{1, 50, 0.1}, {3, 60, 0.2}},
        {{0, grainSamples(0.02), 9, 6.0}, {50, grainSamples(grainMs), 9, 6.0}, {60, grainSamples(grainMs), 9, 6.0}});
  EXPECT_EQ(Param(3), 1.0) << "Mix stays at 100 %";

  // A controller edit between blocks, then WishyWoshy in the stream at 128: Semitones
  // 2, Granularity back to its minimum with the factory grain 0.62 ms, 4 stages.
  ASSERT_EQ(SetParam(0, 0.25), kVst3ResultOk);
  const double semitones = single(-12 + single(0.25) * 24);
  Block({{4, 128, 1.0}},
        {{0, grainSamples(grainMs), 9, semitones}, {128, grainSamples(0.62), 4, 2.0}});
  Block({}, {{0, grainSamples(0.62), 4, 2.0}});
}

// Granularity jumping from its minimum to 0.5 inside a 64-sample block makes the
// engine decay through subnormals; none may leave the plug-in, and every other
// sample stays the engine's own.
TEST_F(QuiverlineSession, AGranularityJumpLeavesNoSubnormalSample) {
  const double jumpMs = single(1 + single(0.5) * 999);
  // Soft Flange: Semitones 2, 2 stages, factory grain 0.02 ms.
  Block({{4, 0, 1.0 / 3}}, {{0, grainSamples(0.02), 2, 2.0}}, 64);
  for (int b = 0; b < 20; ++b) Block({}, {{0, grainSamples(0.02), 2, 2.0}}, 64);
  Block({{1, 16, 0.5}}, {{0, grainSamples(0.02), 2, 2.0}, {16, grainSamples(jumpMs), 2, 2.0}}, 64);
  for (int b = 0; b < 60; ++b) Block({}, {{0, grainSamples(jumpMs), 2, 2.0}}, 64);
  EXPECT_GT(engineSubnormals, 0) << "the engine no longer makes subnormals here: the test shows nothing";
}

}  // namespace
}  // namespace marlin::testhost
