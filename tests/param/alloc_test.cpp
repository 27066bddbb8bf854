// The audio thread reads and writes parameter values and looks parameters up in the
// registry; none of that may allocate.
#include <gtest/gtest.h>

#include <limits>

#include "pkg/framework/param/builder.hpp"
#include "pkg/framework/param/registry.hpp"
#include "pkg/framework/param/smoother.hpp"
#include "support/alloc_counter.hpp"

using namespace marlin::framework::param;
using marlin::testsupport::AllocationScope;

TEST(ParamAllocation, AudioThreadOperationsAllocateNothing) {
  // Building, attaching and registering happen before the scope opens, so only the later reads,
  // writes and lookups are counted.
  auto linear = New(0, "Semitones").Range(-12, 12).Build();
  auto stepped = New(2, "Stages").Range(2, 16).Steps(14).Build();
  auto logarithmic = New(5, "Freq").Range(20, 20000).Logarithmic(999).Build();
  auto smoothed = New(3, "Mix").Range(0, 100).Build();
  Smoother smoother;
  smoothed->AttachSmoother(&smoother);
  auto reg = NewRegistry();
  ASSERT_FALSE(reg->Add(linear, stepped, smoothed, logarithmic));

  // Values outside 0..1 and non-finite ones are included so that the paths handling them are
  // measured as well.
  const double inputs[] = {0, 0.25, 0.5, 1, -0.3, 1.7, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()};
  // Summing the results keeps the calls from being optimized away. Should the sum become NaN, the
  // final comparison with 0 still holds.
  double sink = 0;
  AllocationScope scope;
  for (Parameter* p : {linear.get(), stepped.get(), logarithmic.get(), smoothed.get()}) {
    for (double v : inputs) {
      sink += p->Normalize(v) + p->Denormalize(v);
      p->SetNormalized(v);
      sink += p->GetNormalized() + p->GetPlain();
      p->SetPlain(v);
    }
  }
  // Id 99 is not registered, so a failed lookup is covered too.
  for (uint32_t id : {0u, 2u, 3u, 5u, 99u}) {
    if (Parameter* p = reg->Get(id)) p->SetNormalized(0.5);
    auto [q, found] = reg->GetOK(id);
    auto [value, known] = reg->GetNormalized(id);
    sink += value + (found ? 1 : 0) + (known ? 1 : 0) + (q ? 1 : 0);
  }
  // Starts one below the first index and ends one past the last, so both out-of-range sides are
  // tried.
  for (int32_t i = -1; i <= reg->Count(); ++i) sink += reg->GetByIndex(i) ? 1 : 0;
  EXPECT_EQ(scope.Count(), 0);

  // The counter does see allocations: All builds a fresh list.
  auto all = reg->All();
  EXPECT_GT(scope.Count(), 0);
  EXPECT_EQ(all.size(), 4u);
  EXPECT_NE(sink, 0);
}
