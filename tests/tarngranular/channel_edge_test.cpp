// Exact states and outputs of the grain engine at the edges of its arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "internal/tarngranular/channel.hpp"
#include "tests/tarngranular/engines.hpp"

namespace marlin::tarngranular {
namespace {

using testing::engineName;
using testing::kEngines;
using testing::withEngine;

// One Configure followed by one Process per input.
struct step {
  // Must lie between 1 and the capacity reserved for the case, since Configure refuses 0 and
  // anything above the capacity.
  int64_t size;
  int64_t count;
  double pitch;
  // Left empty, the step only configures, so the stages can be checked exactly as the spread
  // leaves them.
  std::vector<float> inputs;
};

// Expected state of one stage. A state of nullopt means the all-pass memory is left unchecked,
// while the other three values must match exactly.
struct stageValues {
  int64_t index;
  double envelope;
  int64_t offset;
  float fractional;
  std::optional<double> state;
};

// One scenario, run on a fresh channel. Anything left at its empty default is not checked, so a
// case names only what it is about. The capacity is reserved once, before the first step, and has
// to cover the largest size among the steps.
struct edgeCase {
  const char* name = "";
  int64_t capacity = 0;
  std::vector<step> steps = {};
  std::vector<stageValues> stages = {};  // checked after the last step
  std::vector<float> outputs = {};       // every output of every step, when given
  std::optional<int64_t> position = {};
  std::optional<double> stageMix = {};
  std::optional<double> sampleStep = {};
  std::optional<double> envelopeStep = {};
};

// Pitch whose drift 2^(p/12) - 1 rounds to the single value 1 - 2^-21.
const double kAlmostOctave = 12.0 * std::log2(2.0 - std::ldexp(1.0, -21));
// A single 1 followed by zeros, so a nonzero output or stage memory can only stem from that one
// sample.
const std::vector<float> kImpulse8 = {1, 0, 0, 0, 0, 0, 0, 0};

// Expected values follow the engine's own arithmetic. Configure(10, 4, 12) puts stage i at i * 10
// / 4, so stage 1 has delay 2.5, held as offset 2 and fractional 0.5. In the shrink cases pitch
// -12 gives a drift of -0.5, and one sample takes stage 0 from 0 to offset 9 and fractional 0.5.
// Configure(4, 2, -12) then sets its envelope to 9.5 / 4 = 2.375. Each sample adds 0.125 and
// subtracts at most 1, which gives 1.5 and then 0.625.
const std::vector<edgeCase> kEdgeCases = {
    {.name = "spread of Configure(10, 4, 12)",
     .capacity = 16,
     .steps = {{10, 4, 12, {}}},
     .stages = {{0, 0.0, 0, 0.0f, 0.0}, {1, 0.25, 2, 0.5f, 0.0}, {2, 0.5, 5, 0.0f, 0.0}, {3, 0.75, 7, 0.5f, 0.0}},
     .stageMix = 0.25,
     .sampleStep = 1.0,
     .envelopeStep = 0.1},
    {.name = "spread of Configure(4, 2, 0) leaves the drift at zero",
     .capacity = 4,
     .steps = {{4, 2, 0, {}}},
     .stages = {{0, 0.0, 0, 0.0f, 0.0}, {1, 0.5, 2, 0.0f, 0.0}},
     .stageMix = 0.5,
     .sampleStep = 0.0,
     .envelopeStep = 0.0},
    {.name = "impulse through Configure(4, 2, 0)",
     .capacity = 4,
     .steps = {{4, 2, 0, kImpulse8}},
     .outputs = {0, 0, 0.5f, 0, 0, 0, 0, 0}},
    {.name = "delay of exactly 5.0",
     .capacity = 8,
     .steps = {{4, 1, 12, {0}}, {8, 2, 12, {}}},
     .stages = {{0, 0.125, 0, 1.0f, 0.0}, {1, 0.625, 5, 0.0f, 0.0}}},
    {.name = "delay of 4.9999995 rounds up to a tiny negative fractional",
     .capacity = 8,
     .steps = {{4, 1, kAlmostOctave, {0}}, {8, 2, kAlmostOctave, {}}},
     .stages = {{0, 0.125 - 0x1p-24, 0, 1.0f - 0x1p-21f, 0.0}, {1, 0.625 - 0x1p-24, 5, -0x1p-21f, 0.0}}},
    {.name = "shrinking below the position resets it",
     .capacity = 10,
     .steps = {{10, 2, 0, std::vector<float>(7, 0.0f)}, {5, 2, 0, {}}},
     .position = 0},
    {.name = "shrinking above the position keeps it",
     .capacity = 10,
     .steps = {{10, 2, 0, std::vector<float>(3, 0.0f)}, {5, 2, 0, {}}},
     .position = 3},
    // A falling pitch carries stage 0 back to offset 9 on the first sample.
    {.name = "shrinking below stage 0's offset leaves its phase above 1",
     .capacity = 10,
     .steps = {{10, 2, -12, {0}}, {4, 2, -12, {}}},
     .stages = {{0, 2.375, 9, 0.5f, std::nullopt}, {1, 0.875, 3, 0.5f, std::nullopt}},
     .position = 1,
     .envelopeStep = 0.125},
    {.name = "first sample after the shrink resets stage 0's offset to 0",
     .capacity = 10,
     .steps = {{10, 2, -12, {0}}, {4, 2, -12, {0}}},
     .stages = {{0, 1.5, 0, 0.0f, std::nullopt}}},
    {.name = "second sample after the shrink brings the phase below 1",
     .capacity = 10,
     .steps = {{10, 2, -12, {0}}, {4, 2, -12, {0, 0}}},
     .stages = {{0, 0.625, 3, 0.5f, std::nullopt}}},
    // Stage 1 (offset 2) meets the impulse on the 8th sample; stage 3 (offset 7)
    // on the 3rd and rings on through its all-pass memory.
    {.name = "four stages after an impulse",
     .capacity = 10,
     .steps = {{10, 4, 0, kImpulse8}},
     .stages = {{1, 0.25, 2, 0.5f, 0.75}, {3, 0.75, 7, 0.5f, -0.0234375}}},
    {.name = "count 4 to 3 zeroes stage 3 and re-spreads the rest",
     .capacity = 10,
     .steps = {{10, 4, 0, kImpulse8}, {10, 3, 0, {}}},
     .stages = {{1, 0.3333333333333333, 3, 0.33333334f, 0.75},
                {2, 0.6666666666666666, 6, 0.6666667f, std::nullopt},
                {3, 0.0, 0, 0.0f, 0.0}},
     .stageMix = 0.3333333333333333},
    {.name = "count 3 back to 4 recomputes stage 3 with zero memory",
     .capacity = 10,
     .steps = {{10, 4, 0, kImpulse8}, {10, 3, 0, {}}, {10, 4, 0, {}}},
     .stages = {{1, 0.25, 2, 0.5f, 0.75}, {3, 0.75, 7, 0.5f, 0.0}},
     .stageMix = 0.25},
    // Every delay 2 * i is whole, so every fractional starts at 0.
    {.name = "a drift of exactly 1 leaves the fractional at 1 without a carry",
     .capacity = 16,
     .steps = {{16, 8, 12, {0}}},
     .stages = {{0, 0.0625, 0, 1.0f, std::nullopt}, {3, 0.4375, 6, 1.0f, std::nullopt}}},
    {.name = "a drift of exactly 1 carries on the next sample",
     .capacity = 16,
     .steps = {{16, 8, 12, {0, 0}}},
     .stages = {{0, 0.125, 1, 1.0f, std::nullopt}, {3, 0.5, 7, 1.0f, std::nullopt}}},
};

class EdgeCases : public ::testing::TestWithParam<testing::engine> {};

// Plays every scenario through the engine under test. The steps of a case share one channel, so a
// later Configure meets the position, stages and buffer the earlier ones left behind.
TEST_P(EdgeCases, ExactValues) {
  for (const edgeCase& tc : kEdgeCases) {
    SCOPED_TRACE(tc.name);
    const bool ran = withEngine(GetParam(), [&](auto& channel) {
      channel.Reserve(tc.capacity);
      std::vector<float> outputs;
      for (const step& s : tc.steps) {
        channel.Configure(s.size, s.count, s.pitch);
        const std::vector<float> got = testing::feed(GetParam(), channel, s.inputs);
        // Outputs are collected across all steps, so an expected list must cover the whole case
        // and not just its last step.
        outputs.insert(outputs.end(), got.begin(), got.end());
      }
      if (!tc.outputs.empty()) {
        EXPECT_EQ(outputs, tc.outputs);
      }
      for (const stageValues& want : tc.stages) {
        SCOPED_TRACE(::testing::Message() << "stage " << want.index);
        const auto got = channel.Stage(want.index);
        // Plain equality instead of a tolerance: a result that is off by one rounding step fails,
        // which is what holds the vector kernels to the same order of operations as the reference.
        EXPECT_EQ(got.envelope, want.envelope);
        EXPECT_EQ(got.offset, want.offset);
        EXPECT_EQ(got.fractional, want.fractional);
        if (want.state) {
          EXPECT_EQ(got.state, *want.state);
        }
      }
      if (tc.position) {
        EXPECT_EQ(channel.Position(), *tc.position);
      }
      if (tc.stageMix) {
        EXPECT_EQ(channel.StageMix(), *tc.stageMix);
      }
      if (tc.sampleStep) {
        EXPECT_EQ(channel.SampleStep(), *tc.sampleStep);
      }
      if (tc.envelopeStep) {
        EXPECT_EQ(channel.EnvelopeStep(), *tc.envelopeStep);
      }
    });
    // GTEST_SKIP returns from the test, so the loop ends at the first case. Nothing is lost,
    // because whether the engine is offered does not depend on the case.
    if (!ran) GTEST_SKIP() << "instruction set not offered by this processor";
  }
}

// A Configure that changes neither size nor count touches no stage: a new pitch
// changes only the drift, and unchanged values change nothing at all.
TEST_P(EdgeCases, ConfigureWithoutRespreadKeepsTheStages) {
  const bool ran = withEngine(GetParam(), [&](auto& channel) {
    channel.Reserve(16);
    channel.Configure(10, 4, 12);
    // Three samples bring stage 2 to offset 7 with fractional 1. A re-spread would write the same
    // delay of 8 as offset 8 with fractional 0, so an unwanted one shows up below.
    testing::feed(GetParam(), channel, {0.5f, -0.25f, 1.0f});
    std::vector<grainStage> before;
    for (int64_t i = 0; i < 4; ++i) {
      const auto s = channel.Stage(i);
      // Copied field by field, so that the same body compiles for the reference engine, whose
      // Stage returns a type of its own.
      before.push_back({s.state, s.envelope, s.fractional, s.offset});
    }
    const int64_t position = channel.Position();

    // The first pitch is the one already set, the second is new and the third repeats it, so both
    // the unchanged and the changed path are taken.
    for (double pitch : {12.0, -12.0, -12.0}) {
      channel.Configure(10, 4, pitch);
      for (int64_t i = 0; i < 4; ++i) {
        const auto s = channel.Stage(i);
        EXPECT_EQ(s.state, before[i].state);
        EXPECT_EQ(s.envelope, before[i].envelope);
        EXPECT_EQ(s.fractional, before[i].fractional);
        EXPECT_EQ(s.offset, before[i].offset);
      }
      EXPECT_EQ(channel.Position(), position);
      EXPECT_EQ(channel.StageMix(), 0.25);
    }
    // Pitch -12 gives 2^-1 - 1 = -0.5. The envelope step is the absolute value of that over the
    // size, 0.5 / 10 = 0.05, so envelopes move forward even when the drift is negative.
    EXPECT_EQ(channel.SampleStep(), -0.5);
    EXPECT_EQ(channel.EnvelopeStep(), 0.05);
  });
  if (!ran) GTEST_SKIP() << "instruction set not offered by this processor";
}

// Reserve grows to exactly the number asked for, keeps samples at their indices
// and never shrinks.
TEST_P(EdgeCases, ReserveKeepsSamplesAndNeverShrinks) {
  const bool ran = withEngine(GetParam(), [&](auto& channel) {
    channel.Reserve(4);
    channel.Configure(4, 1, 0);
    // Three samples into a size of 4 leave index 3 at zero and the position short of wrapping, so
    // each value sits at the index it was written to.
    testing::feed(GetParam(), channel, {1.0f, 2.0f, 3.0f});
    const std::vector<float> written = {1, 2, 3, 0};
    EXPECT_EQ(channel.Buffer(), written);

    // The current capacity, a smaller one, zero and a negative number must all be accepted and
    // change nothing.
    for (int64_t n : {4, 2, 0, -1}) {
      channel.Reserve(n);
      EXPECT_EQ(channel.Capacity(), 4);
      EXPECT_EQ(channel.Buffer(), written);
    }
    channel.Reserve(7);
    EXPECT_EQ(channel.Capacity(), 7);
    EXPECT_EQ(channel.Buffer(), (std::vector<float>{1, 2, 3, 0, 0, 0, 0}));
  });
  if (!ran) GTEST_SKIP() << "instruction set not offered by this processor";
}

// Each TEST_P above runs once per entry of kEngines, named by engineName. The plain TESTs below
// use the optimised Channel alone, as they cover copying, thrown errors and the choice of
// instruction set.
INSTANTIATE_TEST_SUITE_P(Engines, EdgeCases, kEngines, engineName);

// Growing the grain length clears the newly used part of the buffer only.
TEST(Channel, GrowingTheSizeClearsOnlyTheNewPart) {
  Channel channel;
  channel.Reserve(8);
  channel.Configure(8, 1, 0);
  // Fills indices 0 to 7 with 1 to 8, after which the position has wrapped to 0 and stays valid
  // for the smaller size that follows.
  for (int k = 1; k <= 8; ++k) channel.Process(static_cast<float>(k));
  channel.Configure(3, 1, 0);
  // Going from 3 to 6 must zero indices 3, 4 and 5, the old 4, 5 and 6. The 7 and 8 lie beyond the
  // new size and stay.
  channel.Configure(6, 1, 0);
  EXPECT_EQ(channel.Buffer(), (std::vector<float>{1, 2, 3, 0, 0, 0, 7, 8}));
}

// A channel is a plain value: a copy carries on from the same state with its own
// buffer and leaves the original alone.
TEST(Channel, CopiesRunOnTheirOwn) {
  Channel original;
  original.Reserve(64);
  original.Configure(50, 6, 7);
  for (int k = 0; k < 100; ++k) original.Process(static_cast<float>(k % 5) * 0.25f);
  // Taken after 100 samples, when the buffer of 50 has been filled twice and the stages have
  // drifted, so the copy has real state to carry over.
  Channel copy = original;
  std::vector<float> fromOriginal, fromCopy;
  // The original finishes its whole run before the copy starts. If the two shared a buffer, the
  // copy would read samples the original had already overwritten and the outputs would differ.
  for (int k = 0; k < 100; ++k) fromOriginal.push_back(original.Process(static_cast<float>(k % 3) * 0.5f));
  for (int k = 0; k < 100; ++k) fromCopy.push_back(copy.Process(static_cast<float>(k % 3) * 0.5f));
  EXPECT_EQ(fromOriginal, fromCopy);
  EXPECT_EQ(original.Buffer(), copy.Buffer());
}

TEST(Channel, PreconditionViolationsAreTrapped) {
  Channel channel;
  float sample = 1.0f;
  // Nothing has been configured yet, so there is no grain to write into, and all three ways of
  // processing must refuse.
  EXPECT_THROW(channel.Process(1.0f), std::logic_error);
  EXPECT_THROW(channel.Process(&sample, &sample, 1), std::logic_error);
  EXPECT_THROW(Channel::ProcessPair(channel, channel, &sample, &sample, &sample, &sample, 1), std::logic_error);
  // A block of zero samples is allowed even before Configure.
  EXPECT_NO_THROW(channel.Process(&sample, &sample, 0));
  EXPECT_THROW(channel.Configure(1, 1, 0), std::out_of_range);  // no capacity yet
  // With 8 reserved, the valid sizes are 1 to 8 and the valid counts 1 to 16. The calls below step
  // just outside each end.
  channel.Reserve(8);
  EXPECT_THROW(channel.Configure(0, 2, 0), std::out_of_range);
  EXPECT_THROW(channel.Configure(9, 2, 0), std::out_of_range);
  EXPECT_THROW(channel.Configure(8, 0, 0), std::out_of_range);
  EXPECT_THROW(channel.Configure(8, 17, 0), std::out_of_range);
  EXPECT_THROW(channel.Stage(16), std::out_of_range);
  // The largest count works even though it exceeds the 8 samples of the grain, and the refused
  // calls before it have not left the channel unusable.
  EXPECT_NO_THROW(channel.Configure(8, 16, 0));
  EXPECT_NO_THROW(channel.Process(1.0f));
}

TEST(Channel, UsesExactlyTheInstructionSetsOffered) {
  Channel channel;
  // A new channel starts on the best set without any call to Use.
  EXPECT_EQ(channel.Using(), Channel::Best());
  for (const auto set : {Channel::InstructionSet::Baseline, Channel::InstructionSet::Avx2, Channel::InstructionSet::Avx512}) {
    if (Channel::Supports(set)) {
      channel.Use(set);
      EXPECT_EQ(channel.Using(), set);
      // The second argument is the one setUp passes as 1 to get the vector kernel at every stage
      // count. Both 0 and 18 must be refused even when the set itself is supported.
      EXPECT_THROW(channel.Use(set, 0), std::invalid_argument);
      EXPECT_THROW(channel.Use(set, 18), std::invalid_argument);
    } else {
      EXPECT_THROW(channel.Use(set), std::invalid_argument);
    }
  }
}

}  // namespace
}  // namespace marlin::tarngranular
