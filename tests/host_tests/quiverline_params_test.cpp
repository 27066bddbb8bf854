// Quiverline's parameters and factory programs as a host sees them: the parameter
// descriptions and texts, edits and their quantisation, program selection from the
// controller side, and the program list behind IUnitInfo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "host_tests/quiverline_instance.hpp"

namespace marlin::testhost {
namespace {

using QuiverlineParams = QuiverlineHost;

// Each default follows from the plain range: Semitones run from -12 to 12, so 2 gives (2 + 12) /
// 24 = 14/24, and Stages start at 2, so 5 gives (5 - 2) / 14 = 3/14. The doubles are compared
// exactly, so the plug-in has to arrive at the same quotients as these expressions.
TEST_F(QuiverlineParams, DescribesItsFiveParameters) {
  Vst3IEditController* ec = inst.controller.get();
  ASSERT_EQ(ec->vtbl->getParameterCount(ec), 5);
  const struct {
    ParamID id;
    std::u16string title, shortTitle, units;
    // A step count is one less than the number of values: 14 steps are the 15 stage counts from 2
    // to 16, and 3 steps are the four programs. Zero marks a continuous parameter.
    int32_t steps;
    double defaultValue;
    int32_t flags;
  } expected[] = {
      {0, u"Semitones", u"Semitones", u"", 0, 14.0 / 24.0, 1},
      {1, u"Granularity", u"Time", u"ms", 0, 0, 1},
      {2, u"Stages", u"Stages", u"", 14, 3.0 / 14.0, 1},
      {3, u"Mix", u"Mix", u"%", 0, 0.5, 1},
      {4, u"Program", u"Program", u"", 3, 0, 0x8009},
  };
  for (int32_t index = 0; index < 5; ++index) {
    const auto& e = expected[index];
    SCOPED_TRACE(index);
    Vst3ParameterInfo info;
    // Filling the record with 0xAB first means a checked field the plug-in forgets to write shows
    // up as garbage instead of a lucky zero.
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(ec->vtbl->getParameterInfo(ec, index, &info), kVst3ResultOk);
    EXPECT_EQ(info.id, e.id);
    EXPECT_EQ(Units(info.title), e.title);
    EXPECT_EQ(Units(info.shortTitle), e.shortTitle);
    EXPECT_EQ(Units(info.units), e.units);
    EXPECT_EQ(info.stepCount, e.steps);
    EXPECT_EQ(info.defaultNormalizedValue, e.defaultValue);
    EXPECT_EQ(info.unitId, 0);
    EXPECT_EQ(info.flags, e.flags);
    // A new instance stands at the defaults.
    EXPECT_EQ(Param(e.id), e.defaultValue);
  }

  // These are the first index past the end and a negative one. A refused call must not write a
  // single byte of the host's record, which the comparison with an equally filled copy proves.
  for (int32_t index : {5, -1}) {
    SCOPED_TRACE(index);
    Vst3ParameterInfo info, untouched;
    std::memset(&info, 0xAB, sizeof info);
    std::memset(&untouched, 0xAB, sizeof untouched);
    EXPECT_EQ(ec->vtbl->getParameterInfo(ec, index, &info), kVst3ResultFalse);
    EXPECT_EQ(std::memcmp(&info, &untouched, sizeof info), 0);
  }
}

TEST_F(QuiverlineParams, ShowsAndParsesValues) {
  EXPECT_EQ(Text(3, 0.5), u"50.00");
  // Stages show the plain count: 2 + 0.5 * 14 = 9. Program texts go through the index in the same
  // way, so 1/3 * 3 = 1 gives the second name.
  EXPECT_EQ(Text(2, 0.5), u"9");
  EXPECT_EQ(Text(4, 1.0 / 3), u"Soft Flange");
  EXPECT_EQ(Text(4, 1.0), u"WishyWoshy");
  // Granularity's minimum shows the factory grain length while that is set.
  EXPECT_EQ(Text(1, 0), u"0.2");
  // Away from the minimum, the text is 1 + value * 999 in milliseconds, which is 1000 at the top.
  EXPECT_EQ(Text(1, 1), u"1000");
  EXPECT_EQ(Text(99, 0.5), u"<refused>");

  Vst3IEditController* ec = inst.controller.get();
  double value = -1;
  // Program names are matched without regard to case. "Hard Flange" is program 2 of 0 to 3, hence
  // 2/3.
  auto hard = Field(u"hard flange");
  ASSERT_EQ(ec->vtbl->getParamValueByString(ec, 4, hard.data(), &value), kVst3ResultOk);
  EXPECT_EQ(value, 2.0 / 3);
  auto mix = Field(u"25");
  ASSERT_EQ(ec->vtbl->getParamValueByString(ec, 3, mix.data(), &value), kVst3ResultOk);
  EXPECT_EQ(value, 0.25);

  // Refusals leave the host's value alone.
  value = -1;
  // The beginning of a name is not enough: "Hard" must not select "Hard Flange".
  auto unknown = Field(u"Hard");
  EXPECT_EQ(ec->vtbl->getParamValueByString(ec, 4, unknown.data(), &value), kVst3ResultFalse);
  EXPECT_EQ(ec->vtbl->getParamValueByString(ec, 99, mix.data(), &value), kVst3ResultFalse);
  EXPECT_EQ(value, -1);

  EXPECT_EQ(ec->vtbl->normalizedParamToPlain(ec, 2, 0.5), 9);
  // 0.5 * 3 = 1.5 becomes program 2, the same rounding that selecting a program uses.
  EXPECT_EQ(ec->vtbl->normalizedParamToPlain(ec, 4, 0.5), 2);
  EXPECT_EQ(ec->vtbl->plainParamToNormalized(ec, 3, 50), 0.5);
  // For an unknown ID the two conversions hand back their input unchanged, while reading the
  // parameter gives 0. None of the three can report an error, since they return plain doubles.
  EXPECT_EQ(ec->vtbl->normalizedParamToPlain(ec, 99, 0.3), 0.3);
  EXPECT_EQ(ec->vtbl->plainParamToNormalized(ec, 99, 7.5), 7.5);
  EXPECT_EQ(Param(99), 0);
}

TEST_F(QuiverlineParams, ControllerEditsAreQuantisedLikeAutomation) {
  // Stages lands on a whole number of stages: 2 + 0.52 * 14 = 9.28 stores 9.
  ASSERT_EQ(SetParam(2, 0.52), kVst3ResultOk);
  // The stored value is worked back from the whole number: (9 - 2) / 14 = 0.5, not the 0.52 that
  // was sent.
  EXPECT_EQ(Param(2), 0.5);
  // Mix cannot be moved: any edit puts it at 100 %.
  ASSERT_EQ(SetParam(3, 0.3), kVst3ResultOk);
  EXPECT_EQ(Param(3), 1);
  // Granularity set to its minimum from outside means 1 ms from then on.
  EXPECT_EQ(Text(1, 0), u"0.2");
  // Granularity already stands at 0 here, yet this edit has an effect: it ends the use of the
  // factory grain length. Skipping edits that leave the value unchanged would break this.
  ASSERT_EQ(SetParam(1, 0), kVst3ResultOk);
  EXPECT_EQ(Text(1, 0), u"1");

  // Values outside [0, 1] are clamped, non-finite ones ignored, unknown IDs refused.
  ASSERT_EQ(SetParam(0, 1.5), kVst3ResultOk);
  EXPECT_EQ(Param(0), 1);
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(SetParam(0, bad), kVst3ResultOk);
    EXPECT_EQ(Param(0), 1);
  }
  EXPECT_EQ(SetParam(99, 0.5), kVst3ResultFalse);
}

TEST_F(QuiverlineParams, ProgramSelectionAppliesAtOnceWhileNotProcessing) {
  const std::vector<uint8_t> initial = GetState();
  // 0.5 * 3 = 1.5 rounds up to program 2, "Hard Flange".
  ASSERT_EQ(SetParam(4, 0.5), kVst3ResultOk);
  EXPECT_EQ(Param(4), 2.0 / 3);
  EXPECT_EQ(Param(2), 2.0 / 14) << "Hard Flange's 4 stages";
  // Each program's slot stores Mix as 1, so selecting one moves Mix off the 0.5 of a new instance.
  EXPECT_EQ(Param(3), 1);
  EXPECT_EQ(Text(1, 0), u"0.04") << "Hard Flange's factory grain length";
  std::vector<uint8_t> applied = GetState();
  ASSERT_EQ(applied.size(), initial.size());
  // Byte 86 is the first of the custom block: 14 bytes of header, five parameters of 12 bytes, a
  // 4-byte marker and an 8-byte length come before it. It is 7 in a new instance.
  EXPECT_EQ(applied[86], 0) << "a program clears the startup overrides";

  // Choosing the current program again applies nothing. A state with the startup
  // bits set under program 2 makes that visible: applying would clear them.
  applied[86] = 7;
  ASSERT_EQ(SetState(applied), kVst3ResultOk);
  // All three values round to program 2: 1.5, 2 and 2.4 after multiplying by 3. The comparison
  // must therefore use the rounded program, not the raw value.
  for (double same : {0.5, 2.0 / 3, 0.8}) {
    SCOPED_TRACE(same);
    ASSERT_EQ(SetParam(4, same), kVst3ResultOk);
    EXPECT_EQ(GetState(), applied);
  }

  // A non-finite program value is refused, whereas the same kind of edit to Semitones returns
  // success and is ignored.
  EXPECT_EQ(SetParam(4, std::nan("")), kVst3ResultFalse);
  EXPECT_EQ(Param(4), 2.0 / 3);
  ASSERT_EQ(SetParam(4, 0), kVst3ResultOk);
  EXPECT_EQ(GetState()[86], 0);
}

TEST_F(QuiverlineParams, EachProgramKeepsItsEdits) {
  ASSERT_EQ(SetParam(4, 1.0 / 3), kVst3ResultOk);  // Soft Flange
  ASSERT_EQ(SetParam(0, 0.25), kVst3ResultOk);
  ASSERT_EQ(SetParam(2, 0.75), kVst3ResultOk);
  const double semitones = Param(0), stages = Param(2);
  EXPECT_EQ(semitones, 0.25);  // -6 semitones
  EXPECT_EQ(stages, 10.0 / 14);  // 2 + 10.5 rounds half to even: 12 stages

  ASSERT_EQ(SetParam(4, 2.0 / 3), kVst3ResultOk);  // Hard Flange: its own slot
  // Hard Flange still has its factory values, 2 semitones and 4 stages, so the edits made under
  // Soft Flange did not leak into its slot.
  EXPECT_EQ(Param(0), 14.0 / 24);
  EXPECT_EQ(Param(2), 2.0 / 14);
  ASSERT_EQ(SetParam(4, 1.0 / 3), kVst3ResultOk);  // back
  EXPECT_EQ(Param(0), semitones);
  EXPECT_EQ(Param(2), stages);
  // Granularity was never edited under Soft Flange, so its factory grain length comes back along
  // with the edited controls.
  EXPECT_EQ(Text(1, 0), u"0.02");
}

TEST_F(QuiverlineParams, SelectionWhileProcessingWaitsForTheAudioThread) {
  Vst3IAudioProcessor* ap = inst.processor.get();
  Vst3IComponent* c = inst.component.get();
  Vst3ProcessSetup setup = MakeProcessSetup(44100, 256);
  ASSERT_EQ(ap->vtbl->setupProcessing(ap, &setup), kVst3ResultOk);
  ASSERT_EQ(c->vtbl->setActive(c, 1), kVst3ResultOk);
  ASSERT_EQ(ap->vtbl->setProcessing(ap, 1), kVst3ResultOk);
  const std::vector<uint8_t> before = GetState();
  // The call succeeds although nothing changes yet. Neither the parameter nor the saved state
  // shows the waiting selection.
  ASSERT_EQ(SetParam(4, 1.0), kVst3ResultOk);
  EXPECT_EQ(Param(4), 0) << "left for the next process call";
  EXPECT_EQ(GetState(), before);
  ASSERT_EQ(ap->vtbl->setProcessing(ap, 0), kVst3ResultOk);
  ASSERT_EQ(c->vtbl->setActive(c, 0), kVst3ResultOk);

  // Once processing is off, a selection from the controller applies at once.
  ASSERT_EQ(SetParam(4, 1.0 / 3), kVst3ResultOk);
  EXPECT_EQ(Param(4), 1.0 / 3);
}

// A processing instance and one stereo block to drive it with.
class QuiverlineProgramsWhileProcessing : public QuiverlineParams {
 protected:
  // The base set-up has to run first, because it creates the instance whose processor is used
  // here.
  void SetUp() override {
    QuiverlineParams::SetUp();
    ap = inst.processor.get();
    Vst3ProcessSetup setup = MakeProcessSetup(44100, 256);
    ASSERT_EQ(ap->vtbl->setupProcessing(ap, &setup), kVst3ResultOk);
    ASSERT_EQ(inst.component->vtbl->setActive(inst.component.get(), 1), kVst3ResultOk);
    ASSERT_EQ(ap->vtbl->setProcessing(ap, 1), kVst3ResultOk);
  }

  // One 256-sample block carrying the given changes of the program parameter.
  void Process(std::vector<std::pair<int32_t, double>> programChanges = {}) {
    // A new list is attached for every block, even an empty one, so changes from an earlier block
    // are not played again. It lives until this function returns, which covers the process call.
    auto changes = MakeHost<HostParameterChanges>();
    for (auto [offset, value] : programChanges) changes->Add(4, offset, value);
    block.SetParameterChanges(changes->Changes());
    ASSERT_EQ(ap->vtbl->process(ap, block.Data(256)), kVst3ResultOk);
  }

  // Borrowed from the fixture's instance, which keeps the processor alive.
  Vst3IAudioProcessor* ap = nullptr;
  // Its size matches the maximum block size given to setupProcessing.
  StereoBlock block{256};
};

TEST_F(QuiverlineProgramsWhileProcessing, APendingSelectionIsAppliedByTheNextBlock) {
  ASSERT_EQ(SetParam(4, 1.0), kVst3ResultOk);
  EXPECT_EQ(Param(4), 0);
  Process();
  EXPECT_EQ(Param(4), 1.0);
  EXPECT_EQ(Text(1, 0), u"0.62") << "WishyWoshy's grain length";
}

TEST_F(QuiverlineProgramsWhileProcessing, TheBlocksOwnChangeOfTheSameProgramWins) {
  ASSERT_EQ(SetParam(4, 1.0), kVst3ResultOk);
  Process({{100, 1.0}});
  EXPECT_EQ(Param(4), 1.0);
  Process();  // nothing left pending
  EXPECT_EQ(Param(4), 1.0);
}

// The pending selection must neither override the block's change nor be lost to it. After the
// first block the program is 1, from the change at sample 100, and the next block, without
// changes, moves it to 3.
TEST_F(QuiverlineProgramsWhileProcessing, AnotherProgramInTheBlockDefersThePendingOne) {
  ASSERT_EQ(SetParam(4, 1.0), kVst3ResultOk);
  Process({{100, 1.0 / 3}});
  EXPECT_EQ(Param(4), 1.0 / 3) << "the block's own selection applies at its offset";
  Process();
  EXPECT_EQ(Param(4), 1.0) << "the pending selection follows in a later block";
}

// The saved state holds program 0. If the selection survived the load, the next block would switch
// to program 3 and undo what the host had just restored.
TEST_F(QuiverlineProgramsWhileProcessing, AStateLoadDropsThePendingSelection) {
  const std::vector<uint8_t> saved = GetState();
  ASSERT_EQ(SetParam(4, 1.0), kVst3ResultOk);
  ASSERT_EQ(SetState(inst, saved), kVst3ResultOk);
  Process();
  EXPECT_EQ(Param(4), 0);
}

TEST_F(QuiverlineParams, UnitInfoListsTheFactoryPrograms) {
  auto units = inst.component.Query<Vst3IUnitInfo>(Vst3IID_IUnitInfo);
  ASSERT_TRUE(units);
  Vst3IUnitInfo* u = units.get();

  EXPECT_EQ(u->vtbl->getUnitCount(u), 1);
  Vst3UnitInfo unit;
  std::memset(&unit, 0xAB, sizeof unit);
  ASSERT_EQ(u->vtbl->getUnitInfo(u, 0, &unit), kVst3ResultOk);
  EXPECT_EQ(unit.id, 0);
  EXPECT_EQ(unit.parentUnitId, -1);
  EXPECT_EQ(Units(unit.name), u"Factory Programs");
  // This ties the unit to the program list whose ID is checked below, and unit 0 is also the one
  // every parameter names in its description.
  EXPECT_EQ(unit.programListId, 0);
  Vst3UnitInfo untouched;
  std::memset(&unit, 0xCD, sizeof unit);
  std::memset(&untouched, 0xCD, sizeof untouched);
  // A bad unit or list index is an invalid argument, whereas getProgramName below answers a
  // missing program with a plain false. Only its null buffer counts as an invalid argument.
  EXPECT_EQ(u->vtbl->getUnitInfo(u, 1, &unit), kVst3InvalidArgument);
  EXPECT_EQ(u->vtbl->getUnitInfo(u, -1, &unit), kVst3InvalidArgument);
  EXPECT_EQ(std::memcmp(&unit, &untouched, sizeof unit), 0);
  EXPECT_EQ(u->vtbl->getUnitInfo(u, 0, nullptr), kVst3InvalidArgument);

  EXPECT_EQ(u->vtbl->getProgramListCount(u), 1);
  Vst3ProgramListInfo list;
  std::memset(&list, 0xAB, sizeof list);
  ASSERT_EQ(u->vtbl->getProgramListInfo(u, 0, &list), kVst3ResultOk);
  EXPECT_EQ(list.id, 0);
  EXPECT_EQ(Units(list.name), u"Factory Programs");
  EXPECT_EQ(list.programCount, 4);
  // The whole record is cleared before it is filled.
  const std::u16string name = u"Factory Programs";
  for (size_t k = name.size(); k < 128; ++k) ASSERT_EQ(list.name[k], 0) << k;
  EXPECT_EQ(u->vtbl->getProgramListInfo(u, 1, &list), kVst3InvalidArgument);
  EXPECT_EQ(u->vtbl->getProgramListInfo(u, 0, nullptr), kVst3InvalidArgument);

  // The order is that of the program parameter, where program i is selected by i / 3.
  const std::u16string names[] = {u"Default", u"Soft Flange", u"Hard Flange", u"WishyWoshy"};
  for (int32_t i = 0; i < 4; ++i) {
    String128 text;
    std::memset(text, 0xAB, sizeof text);
    ASSERT_EQ(u->vtbl->getProgramName(u, 0, i, text), kVst3ResultOk);
    EXPECT_EQ(Units(text), names[i]);
  }
  const struct {
    int32_t list, program;
  } missing[] = {{0, 4}, {1, 0}, {0, -1}, {-1, 0}};
  for (const auto& m : missing) {
    SCOPED_TRACE(testing::Message() << m.list << "/" << m.program);
    String128 text;
    std::memset(text, 0xAB, sizeof text);
    EXPECT_EQ(u->vtbl->getProgramName(u, m.list, m.program, text), kVst3ResultFalse);
    // Two untouched 0xAB bytes make one UTF-16 unit of 0xABAB, so not even a terminator was
    // written.
    EXPECT_EQ(text[0], 0xABAB);
  }
  EXPECT_EQ(u->vtbl->getProgramName(u, 0, 0, nullptr), kVst3InvalidArgument);

  // What this plug-in does not offer.
  String128 text;
  EXPECT_EQ(u->vtbl->getProgramInfo(u, 0, 0, "name", text), kVst3ResultFalse);
  EXPECT_EQ(u->vtbl->hasProgramPitchNames(u, 0, 0), kVst3ResultFalse);
  EXPECT_EQ(u->vtbl->getProgramPitchName(u, 0, 0, 60, text), kVst3ResultFalse);
  EXPECT_EQ(u->vtbl->getSelectedUnit(u), 0);
  // Selecting the only unit succeeds, as it is already the selected one; any other is refused.
  EXPECT_EQ(u->vtbl->selectUnit(u, 0), kVst3ResultOk);
  EXPECT_EQ(u->vtbl->selectUnit(u, 1), kVst3InvalidArgument);
  UnitID unitID = 5;
  EXPECT_EQ(u->vtbl->getUnitByBus(u, kVst3Audio, kVst3Input, 0, 0, &unitID), kVst3ResultFalse);
  EXPECT_EQ(u->vtbl->setUnitProgramData(u, 0, 0, nullptr), kVst3NotImplemented);
}

}  // namespace
}  // namespace marlin::testhost
