// Program changes through Quiverline's factory programs: a group's program change
// is applied before the group's other changes, whatever the order the host
// collected them in; and the host hears of every program applied, so that its own
// copy of the parameters follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "process/plug.hpp"

namespace marlin::testhost {
namespace {

constexpr ParamID kProgram = 4;
// Semitones, Granularity, Stages. (Mix is left out: the pitch shifter answers every
// automated Mix change by setting Mix to 100 %.)
constexpr ParamID kControls[] = {0, 1, 2};
constexpr ParamID kParamCount = 5;
constexpr int32_t kParamValuesChanged = 4;
// Stages of each factory program, normalized over 2..16.
constexpr std::array<double, 4> kProgramStages = {3.0 / 14, 0.0, 2.0 / 14, 2.0 / 14};

std::array<double, kParamCount> allValues(Vst3IEditController* ec) {
  std::array<double, kParamCount> out{};
  for (ParamID id = 0; id < kParamCount; ++id) out[id] = ec->vtbl->getParamNormalized(ec, id);
  return out;
}

std::vector<HandlerCall> restarts(const HostComponentHandler& h) {
  std::vector<HandlerCall> out;
  for (const auto& c : h.Notifications()) {
    if (c.method == "restartComponent") out.push_back(c);
  }
  return out;
}

// The output changes as parameter -> its points.
std::map<ParamID, std::vector<ParamPoint>> reported(const HostParameterChanges& out) {
  std::map<ParamID, std::vector<ParamPoint>> m;
  for (int32_t i = 0; i < out.Count(); ++i) m[out.At(i)->ID()] = out.At(i)->Points();
  return m;
}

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

// Processing off: the controller applies a program at once and tells the host to
// read every parameter again, once, when the values are already there to read.
TEST(ProgramChanges, EachProgramTheControllerAppliesIsAnnouncedOnce) {
  Module module{QUIVERLINE_BUNDLE};
  Factory factory{module};
  Plug plug{factory, "Quiverline"};
  ASSERT_EQ(plug.Initialize(), kVst3ResultOk);
  Vst3IEditController* ec = plug.Controller();
  auto handler = MakeHost<HostComponentHandler>();
  ASSERT_EQ(ec->vtbl->setComponentHandler(ec, handler->Handler()), kVst3ResultOk);
  std::vector<std::array<double, kParamCount>> readInside;
  handler->SetRestartHook([&](int32_t) { readInside.push_back(allValues(ec)); });

  // The fresh instance sits on program 0: every other one first, then back to it.
  for (int program : {1, 2, 3, 0}) {
    SCOPED_TRACE(program);
    handler->ClearLog();
    readInside.clear();
    ASSERT_EQ(ec->vtbl->setParamNormalized(ec, kProgram, program / 3.0), kVst3ResultOk);
    const auto got = restarts(*handler);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].flags, kParamValuesChanged);
    ASSERT_EQ(readInside.size(), 1u);
    EXPECT_EQ(readInside[0], allValues(ec));
    EXPECT_DOUBLE_EQ(readInside[0][kProgram], program / 3.0);
    EXPECT_DOUBLE_EQ(readInside[0][2], kProgramStages[static_cast<size_t>(program)]);

    // The same program again, and other parameters set, change no program.
    ASSERT_EQ(ec->vtbl->setParamNormalized(ec, kProgram, program / 3.0), kVst3ResultOk);
    ASSERT_EQ(ec->vtbl->setParamNormalized(ec, 0, 0.25), kVst3ResultOk);
    EXPECT_EQ(restarts(*handler).size(), 1u);
  }

  // A state load restores the program without a word to the host, which loaded it.
  auto saved = MakeHost<HostStream>();
  ASSERT_EQ(plug.Component()->vtbl->getState(plug.Component(), saved->Stream()), kVst3ResultOk);
  ASSERT_EQ(ec->vtbl->setParamNormalized(ec, kProgram, 1.0), kVst3ResultOk);
  handler->ClearLog();
  auto load = MakeHost<HostStream>(saved->Bytes());
  ASSERT_EQ(plug.Component()->vtbl->setState(plug.Component(), load->Stream()), kVst3ResultOk);
  auto loadController = MakeHost<HostStream>(saved->Bytes());
  ASSERT_EQ(ec->vtbl->setComponentState(ec, loadController->Stream()), kVst3ResultOk);
  ASSERT_EQ(ec->vtbl->setParamNormalized(ec, 1, 0.5), kVst3ResultOk);
  EXPECT_DOUBLE_EQ(plug.ParamNormalized(kProgram), 0.0);
  EXPECT_TRUE(restarts(*handler).empty());
  ASSERT_EQ(ec->vtbl->setComponentHandler(ec, nullptr), kVst3ResultOk);
}

// Processing on: the block that applies a program reports the program and every
// control it changed as output changes at the offset where it took effect. The
// host is never called from the process call; the next controller call, on the
// host's UI thread, announces the program once.
TEST(ProgramChanges, TheBlockThatAppliesAProgramReportsItsValues) {
  Module module{QUIVERLINE_BUNDLE};
  Factory factory{module};
  const double hard = 2.0 / 3;  // "Hard Flange"
  const struct {
    const char* name;
    bool deferred;  // selected through the controller, else in the block's queue
    int32_t offset;
    bool outputList;
  } cases[] = {
      {"deferred", true, 0, true},
      {"in the queue", false, 40, true},
      {"in the queue at the block's end", false, 256, true},
      {"deferred, no output list", true, 0, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Plug plug{factory, "Quiverline"};
    ASSERT_TRUE(plug.Start(48000, 256));
    Vst3IEditController* ec = plug.Controller();
    auto handler = MakeHost<HostComponentHandler>();
    ASSERT_EQ(ec->vtbl->setComponentHandler(ec, handler->Handler()), kVst3ResultOk);
    // An edit under program 0, which entering another program takes back.
    ASSERT_EQ(ec->vtbl->setParamNormalized(ec, 0, 0.25), kVst3ResultOk);
    StereoBlock block{256};
    ASSERT_EQ(plug.Process(block.Data(256)), kVst3ResultOk);
    const auto before = allValues(ec);

    auto in = MakeHost<HostParameterChanges>();
    if (tc.deferred) {
      ASSERT_EQ(ec->vtbl->setParamNormalized(ec, kProgram, hard), kVst3ResultOk);
    } else {
      in->Add(kProgram, tc.offset, hard);
    }
    EXPECT_DOUBLE_EQ(plug.ParamNormalized(kProgram), 0.0) << "not applied before the block";
    auto out = MakeHost<HostParameterChanges>();
    block.SetParameterChanges(in->Changes(), tc.outputList ? out->Changes() : nullptr);
    handler->ClearLog();
    ASSERT_EQ(plug.Process(block.Data(256)), kVst3ResultOk);
    EXPECT_TRUE(handler->Notifications().empty()) << "no host call from inside process";

    const auto after = allValues(ec);
    EXPECT_DOUBLE_EQ(after[kProgram], hard);
    EXPECT_DOUBLE_EQ(after[2], kProgramStages[2]);
    std::map<ParamID, std::vector<ParamPoint>> expected;
    for (ParamID id = 0; id < kParamCount; ++id) {
      if (after[id] != before[id]) expected[id] = {{std::min(tc.offset, 255), after[id]}};
    }
    EXPECT_EQ(expected.size(), 4u) << "the program, Semitones, Stages and Mix moved";
    const auto got = reported(*out);
    if (!tc.outputList) {
      EXPECT_TRUE(got.empty());
    } else {
      ASSERT_EQ(got.size(), expected.size());
      for (const auto& [id, points] : expected) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(got.count(id));
        ASSERT_EQ(got.at(id).size(), 1u);
        EXPECT_EQ(got.at(id)[0].sampleOffset, points[0].sampleOffset);
        EXPECT_EQ(got.at(id)[0].value, points[0].value);
      }
    }

    // The next block, with nothing new, reports nothing.
    auto quiet = MakeHost<HostParameterChanges>();
    block.SetParameterChanges(nullptr, quiet->Changes());
    ASSERT_EQ(plug.Process(block.Data(256)), kVst3ResultOk);
    EXPECT_EQ(quiet->Count(), 0);

    // The host forwards the reported values to the controller: the first of those
    // calls announces the program, once; the values echo without effect.
    for (ParamID id = 0; id < kParamCount; ++id) {
      ASSERT_EQ(ec->vtbl->setParamNormalized(ec, id, static_cast<float>(after[id])), kVst3ResultOk);
    }
    const auto announced = restarts(*handler);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].flags, kParamValuesChanged);
    EXPECT_EQ(allValues(ec), after);
    ASSERT_EQ(ec->vtbl->setParamNormalized(ec, 0, 0.75), kVst3ResultOk);
    EXPECT_EQ(restarts(*handler).size(), 1u);
    EXPECT_EQ(plug.SetProcessing(false), kVst3ResultOk);
    ASSERT_EQ(ec->vtbl->setComponentHandler(ec, nullptr), kVst3ResultOk);
  }
}

}  // namespace
}  // namespace marlin::testhost
