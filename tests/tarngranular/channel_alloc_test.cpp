// Configure and Process run on the audio thread and must never allocate.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "internal/tarngranular/channel.hpp"
#include "support/alloc_counter.hpp"

namespace marlin::tarngranular {
namespace {

TEST(ChannelAllocation, ConfigureAndProcessAllocateNothing) {
  // Growing and shrinking the size and the count, pitch changes, the literal
  // kernel after a shrink below stage 0's read point and beyond an octave up.
  const struct {
    int64_t size, count;
    double pitch;
  } configs[] = {{48001, 16, 12}, {10, 5, -12}, {2, 2, 0.01f}, {44101, 3, 24}, {441, 16, -7.5f}, {441, 16, 3}};
  for (const auto set : {Channel::InstructionSet::Baseline, Channel::InstructionSet::Avx2, Channel::InstructionSet::Avx512}) {
    if (!Channel::Supports(set)) continue;
    Channel channel, other;
    channel.Use(set);
    other.Use(set);
    channel.Reserve(48001);
    other.Reserve(48001);
    std::vector<float> in(1000, 0.25f), out(1000), outOther(1000);
    int64_t allocations = -1;
    {
      testsupport::AllocationScope scope;
      for (const auto& c : configs) {
        channel.Configure(c.size, c.count, c.pitch);
        for (int k = 0; k < 5000; ++k) channel.Process(static_cast<float>(k % 7) * 0.1f);
        // The block calls, alone and in pairs (also after the per-sample calls left
        // the widened buffer behind).
        other.Configure(c.size, c.count, c.pitch);
        for (int k = 0; k < 20; ++k) {
          channel.Process(in.data(), out.data(), 1000 - 37 * k);
          Channel::ProcessPair(channel, other, in.data(), in.data(), out.data(), outOther.data(), 1000);
        }
      }
      allocations = scope.Count();
    }
    EXPECT_EQ(allocations, 0) << "instruction set " << static_cast<int>(set);
  }
}

// The hook itself: an allocation inside a scope is counted, one outside is not,
// and Reserve, the one call that may allocate, is seen to.
TEST(ChannelAllocation, HookCountsAllocations) {
  Channel channel;
  auto outside = std::make_unique<int>(1);
  testsupport::AllocationScope scope;
  EXPECT_EQ(scope.Count(), 0);
  auto inside = std::make_unique<int>(2);
  EXPECT_EQ(scope.Count(), 1);
  channel.Reserve(100);
  EXPECT_GE(scope.Count(), 2);
}

}  // namespace
}  // namespace marlin::tarngranular
