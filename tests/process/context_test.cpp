// The process context's own rules: the change array's capacity, coalescing and
// dropping, the stable sort, value application and the transport's advance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "pkg/framework/param/builder.hpp"
#include "pkg/framework/process/context.hpp"

namespace marlin::framework::process {
namespace {

// The lower bound wins for a block size that is zero or negative, so a host that gives no usable
// size still gets 128 entries. The rows 128 and 16384 sit on the bounds themselves.
TEST(ParameterChangeCapacity, IsTheBlockSizeClampedTo128Through16384) {
  const struct {
    int32_t blockSize, capacity;
  } cases[] = {{-1, 128}, {0, 128}, {64, 128}, {128, 128}, {4096, 4096}, {16384, 16384}, {65536, 16384}};
  for (const auto& c : cases) {
    EXPECT_EQ(ParameterChangeCapacity(c.blockSize), c.capacity) << c.blockSize;
  }
}

TEST(ContextChanges, FullArrayCoalescesIntoTheNewestChangeOfTheParameterOrDrops) {
  // The third argument is the capacity, so the fifth add is the first that finds the array full.
  // The registry can be null here because storing and reading changes looks up no parameter.
  Context ctx(nullptr, 64, 4);
  ctx.AddParameterChange({1, 0.1, 0});
  ctx.AddParameterChange({2, 0.2, 1});
  ctx.AddParameterChange({1, 0.3, 2});
  ctx.AddParameterChange({3, 0.4, 3});
  ctx.AddParameterChange({1, 0.5, 9});  // overwrites {1, 0.3, 2}, not {1, 0.1, 0}
  ctx.AddParameterChange({4, 0.6, 5});  // no change of 4 stored: lost
  // Overwrites {3, 0.4, 3} in the last slot, the second change to be coalesced after the one at
  // offset 9.
  ctx.AddParameterChange({3, 0.7, 6});

  auto changes = ctx.GetParameterChanges();
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_EQ(changes[0].Value, 0.1);
  // Coalescing replaces the value and the offset but keeps the slot. Slot 2 now carries offset 9
  // while slot 3 carries 6, so a full array can be out of offset order until it is sorted.
  EXPECT_EQ(changes[2].ParamID, 1u);
  EXPECT_EQ(changes[2].Value, 0.5);
  EXPECT_EQ(changes[2].SampleOffset, 9);
  EXPECT_EQ(changes[3].Value, 0.7);
  EXPECT_EQ(ctx.CoalescedParameterChanges(), 2);
  EXPECT_EQ(ctx.DroppedParameterChanges(), 1);

  // The reset has to clear both counters along with the array, or the counts of one block would
  // run on into the next.
  ctx.ResetParameterChanges();
  EXPECT_FALSE(ctx.HasParameterChanges());
  EXPECT_EQ(ctx.CoalescedParameterChanges(), 0);
  EXPECT_EQ(ctx.DroppedParameterChanges(), 0);
}

TEST(ContextChanges, SortIsStableByOffset) {
  // The capacity equals the largest size tried below. Since the IDs there are unique, a smaller
  // array would drop changes and the size check would fail.
  Context ctx(nullptr, 64, 16384);
  // B, A, C from A@200, B@100, C@200.
  ctx.AddParameterChange({'A', 0, 200});
  ctx.AddParameterChange({'B', 0, 100});
  ctx.AddParameterChange({'C', 0, 200});
  ctx.SortParameterChanges();
  auto sorted = ctx.GetParameterChanges();
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted[0].ParamID, uint32_t{'B'});
  EXPECT_EQ(sorted[1].ParamID, uint32_t{'A'});
  EXPECT_EQ(sorted[2].ParamID, uint32_t{'C'});

  // Sizes around the insertion runs and merge widths, with many equal offsets,
  // against the standard stable sort; the ID records the collection order.
  std::mt19937 rng(7);
  for (size_t n : {2u, 15u, 16u, 17u, 33u, 100u, 1000u, 16384u}) {
    SCOPED_TRACE(n);
    // One context serves all sizes, so what the previous round stored has to go first.
    ctx.ResetParameterChanges();
    std::vector<ParameterChange> expected;
    // The range is kept narrow to force ties: for n = 16384 the offsets run from -3 to 4096, 4100
    // values for 16384 changes. It starts below 0 so that negative offsets are ordered too.
    std::uniform_int_distribution<int32_t> offset(-3, static_cast<int32_t>(n / 4));
    for (size_t i = 0; i < n; ++i) {
      ParameterChange c{static_cast<uint32_t>(i), 0, offset(rng)};
      ctx.AddParameterChange(c);
      expected.push_back(c);
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.SampleOffset < b.SampleOffset; });
    ctx.SortParameterChanges();
    auto got = ctx.GetParameterChanges();
    ASSERT_EQ(got.size(), n);
    for (size_t i = 0; i < n; ++i) {
      // With ties in the offsets, comparing the ID is what shows a lost order; comparing offsets
      // alone would pass for an unstable sort.
      ASSERT_EQ(got[i].ParamID, expected[i].ParamID) << i;
      ASSERT_EQ(got[i].SampleOffset, expected[i].SampleOffset) << i;
    }
  }
}

TEST(ContextChanges, ApplyStoresClampedFiniteValuesOfKnownParameters) {
  auto registry = param::NewRegistry();
  // Add gives something that tests false on success, hence ASSERT_FALSE.
  ASSERT_FALSE(registry->Add(param::New(1, "One").Default(0.5).Build()));
  Context ctx(registry, 64, 128);
  // The rows share one context and their order matters. The 0 expected for NaN and infinity is the
  // value the -1 row left behind, and the last row shows that a finite value is taken again
  // afterwards.
  const struct {
    double value, stored;
  } cases[] = {{0.25, 0.25},
               {1.5, 1},
               {-1, 0},
               {std::numeric_limits<double>::quiet_NaN(), 0},
               {std::numeric_limits<double>::infinity(), 0},
               {0.75, 0.75}};
  for (const auto& c : cases) {
    ctx.ApplyParameterChange({1, c.value, 0});
    EXPECT_EQ(ctx.Param(1), c.stored) << c.value;
  }
  ctx.ApplyParameterChange({2, 0.5, 0});  // unknown: ignored
  EXPECT_EQ(ctx.Param(2), 0);
}

TEST(ContextSamples, NumSamplesFallsBackToTheChannelsUntilSet) {
  std::vector<float> a(5), b(7);
  // emptyIn holds one channel with no samples, which is a different case from having no channels
  // at all.
  std::vector<Channel> in{Channel(a)}, out{Channel(b)}, emptyIn{Channel()};
  Context ctx(nullptr, 0, 128);
  EXPECT_EQ(ctx.NumSamples(), 0);
  ctx.Output = out;
  EXPECT_EQ(ctx.NumSamples(), 7);
  ctx.Input = emptyIn;
  // The empty input channel does not settle the count; the output's 7 still does.
  EXPECT_EQ(ctx.NumSamples(), 7);
  ctx.Input = in;
  // Input and output differ in length here, and the input's 5 is the one used.
  EXPECT_EQ(ctx.NumSamples(), 5);
  // A negative count is stored as 0 and counts as set, so the answer is 0 and not the 5 of the
  // input channel.
  ctx.SetNumSamples(-3);
  EXPECT_EQ(ctx.NumSamples(), 0);
  ctx.SetNumSamples(3);
  EXPECT_EQ(ctx.NumSamples(), 3);

  std::fill(b.begin(), b.end(), 1.0f);
  // Clear writes through the channel into b itself, and over all 7 samples although the sample
  // count was just set to 3.
  ctx.Clear();
  EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](float s) { return s == 0; }));
}

TEST(Transport, AdvancesOnlyAPlayingTransportAndOnlyTheSamplePositionsAndMusic) {
  TransportInfo block;
  block.IsPlaying = true;
  block.HasTempo = true;
  block.Tempo = 120;
  block.HasMusicalTime = true;
  block.ProjectTimeMusic = 2;
  block.HasBarPosition = true;
  block.BarPositionMusic = 1;
  block.ProjectTimeSamples = 10;
  block.ContinuousTimeSamples = 20;
  block.SamplesToNextClock = 3;

  // 60 seconds / 120 beats * 48000 samples = 24000 samples per beat.
  EXPECT_EQ(block.GetSamplesPerBeat(48000), 24000);
  // Each case advances a copy, so block keeps the starting values for the next one.
  TransportInfo t = block;
  EXPECT_TRUE(t.Advance(256, 48000));
  EXPECT_EQ(t.ProjectTimeSamples, 266);
  EXPECT_EQ(t.ContinuousTimeSamples, 20);  // not valid: left alone
  EXPECT_DOUBLE_EQ(t.ProjectTimeMusic, 2 + 256.0 / 24000);
  // The bar position and the clock distance stay as they were, even though the bar position is
  // marked valid.
  EXPECT_EQ(t.BarPositionMusic, 1);
  EXPECT_EQ(t.SamplesToNextClock, 3);

  t = block;
  t.HasContinuousTime = true;
  t.HasTempo = false;  // no tempo: the samples move, the music does not
  EXPECT_TRUE(t.Advance(100, 48000));
  EXPECT_EQ(t.ContinuousTimeSamples, 120);
  EXPECT_EQ(t.ProjectTimeMusic, 2);
  // Without a tempo the answer is 0, so a caller must check it before dividing by it.
  EXPECT_EQ(t.GetSamplesPerBeat(48000), 0);

  t = block;
  t.IsPlaying = false;
  // The result says whether anything was advanced: false for a stopped transport and, below, for a
  // playing one given 0 samples.
  EXPECT_FALSE(t.Advance(100, 48000));
  EXPECT_EQ(t.ProjectTimeSamples, 10);
  t = block;
  EXPECT_FALSE(t.Advance(0, 48000));
}

}  // namespace
}  // namespace marlin::framework::process
