// Bus activation and speaker arrangements of Quiverline's stereo configuration, as a
// host sees them.
#include <gtest/gtest.h>

#include <vector>

#include "host/host.hpp"
#include "process/plug.hpp"

namespace marlin::testhost {
namespace {

// The members are built in the order module, factory, plug and destroyed in reverse, so the
// instance is gone before the module that holds its code. Keep that order. Each test gets a fresh
// fixture, so activation done in one does not reach another.
class Buses : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(plug); }

  Module module{QUIVERLINE_BUNDLE};
  Factory factory{module};
  Plug plug{factory, "Quiverline"};
};

TEST_F(Buses, ActivationNeedsInitializationAndAnExistingBus) {
  Vst3IComponent* c = plug.Component();
  EXPECT_EQ(c->vtbl->getBusCount(c, 2, kVst3Input), 0);
  // The bus exists, yet the request is refused before Initialize. The identical call succeeds
  // further down, once the component is initialized.
  EXPECT_EQ(plug.ActivateBus(kVst3Audio, kVst3Input, 0, false), kVst3ResultFalse);

  ASSERT_EQ(plug.Initialize(), kVst3ResultOk);
  // Quiverline has no event output at all, and its only audio output has index 0, so both requests
  // name a bus that is not there.
  EXPECT_EQ(plug.ActivateBus(kVst3Event, kVst3Output, 0, true), kVst3ResultFalse);
  EXPECT_EQ(plug.ActivateBus(kVst3Audio, kVst3Output, 1, true), kVst3ResultFalse);
  EXPECT_EQ(plug.ActivateBus(kVst3Audio, kVst3Input, 0, false), kVst3ResultOk);

  // The host still learns that the bus is active by default.
  Vst3BusInfo info{};
  ASSERT_EQ(c->vtbl->getBusInfo(c, kVst3Audio, kVst3Input, 0, &info), kVst3ResultOk);
  // The flag describes the default and not the current state, so it survives the deactivation just
  // above.
  EXPECT_EQ(info.flags, static_cast<uint32_t>(kVst3DefaultActive));
}

TEST_F(Buses, AcceptOnlyTheArrangementsTheyHave) {
  Vst3IAudioProcessor* p = plug.Processor();
  SpeakerArrangement arr = 0;
  ASSERT_EQ(p->vtbl->getBusArrangement(p, kVst3Output, 0, &arr), kVst3ResultOk);
  EXPECT_EQ(arr, kVst3ArrStereo);
  ASSERT_EQ(p->vtbl->getBusArrangement(p, kVst3Input, 0, &arr), kVst3ResultOk);
  EXPECT_EQ(arr, kVst3ArrStereo);
  EXPECT_EQ(p->vtbl->getBusArrangement(p, kVst3Output, 1, &arr), kVst3ResultFalse);
  EXPECT_EQ(p->vtbl->getBusArrangement(p, kVst3Output, -1, &arr), kVst3ResultFalse);

  // The mono value is a single speaker bit, and 0x3F sets six bits, one for each channel of a
  // surround layout.
  const SpeakerArrangement stereo = kVst3ArrStereo, mono = 0x80000, surround = 0x3F;
  const struct {
    const char* name;
    std::vector<SpeakerArrangement> in, out;
    tresult result;
  } cases[] = {
      {"stereo in and out", {stereo}, {stereo}, kVst3ResultOk},
      {"mono in", {mono}, {stereo}, kVst3ResultFalse},
      {"surround out", {stereo}, {surround}, kVst3ResultFalse},
      {"an extra input bus", {stereo, stereo}, {stereo}, kVst3ResultFalse},
      {"no input bus", {}, {stereo}, kVst3ResultFalse},
      {"no output bus", {stereo}, {}, kVst3ResultFalse},
  };
  // Each case is copied because the call takes non-const arrays, which the const table could not
  // supply.
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(p->vtbl->setBusArrangements(p, c.in.data(), static_cast<int32_t>(c.in.size()), c.out.data(),
                                          static_cast<int32_t>(c.out.size())),
              c.result);
  }
  // A refused request changes nothing.
  ASSERT_EQ(p->vtbl->getBusArrangement(p, kVst3Input, 0, &arr), kVst3ResultOk);
  EXPECT_EQ(arr, kVst3ArrStereo);
}

}  // namespace
}  // namespace marlin::testhost
