// The handle registry behind every exported function. A host cannot see handles,
// so they are checked here, on the core itself.
#include <gtest/gtest.h>

#include "bridge/component.h"
#include "pkg/plugin/wrapper.hpp"

namespace marlin::plugin {
namespace {

// Handles are process-wide and never reused. CTest runs each test case in its own
// process, and this is the only test in this program that registers records, so
// its first handle is the first one the process hands out.
TEST(ComponentRegistry, HandsOutHandlesFromOneAndNeverReusesThem) {
  auto* first = new componentWrapper;
  auto* second = new componentWrapper;
  uint64_t h1 = registerComponent(first);
  uint64_t h2 = registerComponent(second);
  EXPECT_EQ(h1, 1u);
  EXPECT_EQ(h2, 2u);
  EXPECT_EQ(first->id, h1);
  EXPECT_EQ(second->id, h2);

  {
    ComponentRef found = getComponent(h2);
    ASSERT_TRUE(found);
    EXPECT_EQ(&*found, second);
  }

  ComponentRef removed = unregisterComponent(h1);
  ASSERT_TRUE(removed);
  EXPECT_EQ(&*removed, first);
  EXPECT_FALSE(unregisterComponent(h1)) << "a handle is unregistered once";
  removed.reset();
  unregisterComponent(h2).reset();

  for (uint64_t gone : {h1, h2}) {
    SCOPED_TRACE(gone);
    EXPECT_FALSE(getComponent(gone));
    // A released handle reaches nothing through the exported functions either.
    EXPECT_EQ(CoreComponentSetActive(gone, 1), kVst3ResultFalse);
    EXPECT_EQ(CoreComponentGetBusCount(gone, kVst3Audio, kVst3Input), 0);
  }
  EXPECT_FALSE(getComponent(0));
  EXPECT_FALSE(getComponent(3)) << "never issued";
  EXPECT_FALSE(getComponent(uint64_t{1} << 40)) << "beyond the table";

  auto* third = new componentWrapper;
  EXPECT_EQ(registerComponent(third), 3u);
  unregisterComponent(3).reset();
}

}  // namespace
}  // namespace marlin::plugin
