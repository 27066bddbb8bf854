// Select runs on the audio thread when a program change arrives inside a process
// call: it must not allocate, with or without a selector bound.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "internal/programbank/bank.hpp"
#include "pkg/framework/param/builder.hpp"
#include "support/alloc_counter.hpp"

using namespace marlin;
using framework::param::New;
using framework::param::Parameter;
using programbank::Bank;
using testsupport::AllocationScope;

TEST(BankAllocation, SelectAllocatesNothing) {
  std::vector<std::shared_ptr<Parameter>> params;
  std::vector<Parameter*> controls;
  for (uint32_t c = 0; c < 5; ++c) {
    params.push_back(New(c, "C").Build());
    controls.push_back(params.back().get());
  }
  auto bank = Bank::New(controls, 4, [](int32_t p, int32_t c) { return (p + c) / 10.0; });
  auto selector = New(4, "Program").Range(0, 3).Steps(3).Build();

  {
    AllocationScope scope;
    for (int32_t i : {1, 2, 2, 0, 3, -1, 4, 1}) bank->Select(i);
    EXPECT_EQ(scope.Count(), 0);
  }
  bank->BindSelector(selector.get());
  {
    AllocationScope scope;
    for (int32_t i : {1, 2, 3, 0}) {
      bank->Select(i);
      selector->SetPlain(i);
    }
    EXPECT_EQ(scope.Count(), 0);
    // The counter does see allocations: the chunk is a fresh buffer.
    auto chunk = bank->Encode();
    EXPECT_GT(scope.Count(), 0);
  }
}
