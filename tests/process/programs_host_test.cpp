// Program changes inside a block, through Quiverline's factory programs: a group's
// program change is applied before the group's other changes, whatever the order
// the host collected them in.
#include <gtest/gtest.h>

#include <array>

#include "host/host.hpp"
#include "process/plug.hpp"

namespace marlin::testhost {
namespace {

constexpr ParamID kProgram = 4;
// Semitones, Granularity, Stages. (Mix is left out: the pitch shifter answers every
// automated Mix change by setting Mix to 100 %.)
constexpr ParamID kControls[] = {0, 1, 2};

TEST(ProgramChanges, ApplyBeforeTheOtherChangesOfTheirGroup) {
  Module module{QUIVERLINE_BUNDLE};
  Factory factory{module};
  const double soft = 1.0 / 3;  // "Soft Flange", program 1 of 4

  // What the program alone sets.
  std::array<double, 3> program{};
  {
    Plug plug{factory, "Quiverline"};
    ASSERT_TRUE(plug.Start(48000, 256));
    StereoBlock block{256};
    auto changes = MakeHost<HostParameterChanges>();
    changes->Add(kProgram, 40, soft);
    block.SetParameterChanges(changes->Changes());
    ASSERT_EQ(plug.Process(block.Data(256)), kVst3ResultOk);
    ASSERT_DOUBLE_EQ(plug.ParamNormalized(kProgram), soft);
    for (size_t i = 0; i < 3; ++i) program[i] = plug.ParamNormalized(kControls[i]);
  }

  // Each control changed at the program change's offset, collected before it:
  // the control's own value wins.
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Plug plug{factory, "Quiverline"};
    ASSERT_TRUE(plug.Start(48000, 256));
    StereoBlock block{256};
    const double mine = program[i] < 0.5 ? 0.875 : 0.125;
    auto changes = MakeHost<HostParameterChanges>();
    changes->Add(kControls[i], 40, mine);
    changes->Add(kProgram, 40, soft);
    block.SetParameterChanges(changes->Changes());
    ASSERT_EQ(plug.Process(block.Data(256)), kVst3ResultOk);
    EXPECT_DOUBLE_EQ(plug.ParamNormalized(kProgram), soft);
    EXPECT_NEAR(plug.ParamNormalized(kControls[i]), mine, 1.0 / 15);  // Stages is stepped
    EXPECT_NE(plug.ParamNormalized(kControls[i]), program[i]);
  }
}

}  // namespace
}  // namespace marlin::testhost
