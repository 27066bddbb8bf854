// The dials' gestures as edits of a real Quiverline instance: what reaches the host's
// component handler, what the parameters become, and what the panel shows.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editor/instance.hpp"
#include "plugins/pitch/quiverline/editor/editor_controls.hpp"

namespace quiverline {
namespace {

using marlin::testhost::HandlerCall;

// The fixture plays the window's part: it drives press, move and finish directly and reads the
// result from the host's handler log and from the parameters. inst comes before c because c is
// built from inst's context.
struct Dials : ::testing::Test {
  testing::Instance inst;
  granularControls c{inst.context()};

  // Marks the controls as attached by hand, since no window does it here. Without the attached
  // flag moves edit nothing, as NoEditsWhileDetached shows.
  Dials() {
    c.attached = true;
    c.attachment = 1;
    c.readControls(true);
  }

  // The edit notifications as "beginEdit 0", "performEdit 0", "endEdit 0".
  std::vector<std::string> edits() {
    // Keeps the order of the calls but drops the values; a test that needs the value of a
    // performEdit takes it from notifications().
    std::vector<std::string> out;
    for (const auto& n : inst.handler->Notifications()) out.push_back(n.method + " " + std::to_string(n.id));
    return out;
  }
  std::vector<HandlerCall> notifications() { return inst.handler->Notifications(); }
  double value(uint32_t id) { return inst.param(id).GetNormalized(); }
};

// Each dial takes a half-open square of 36 pixels. For dial 0, x runs from 32 up to but not
// including 68 and y from 31 up to 67, so (50, 66.9) hits and (50, 67) misses. Ids do not follow
// the layout: dial 2 sits at 116, between dial 0 and dial 1 at 196.
TEST_F(Dials, PressesHitADialInsideItsSquareOnly) {
  struct {
    double x, y;
    granularPress want;
    int dial;
  } cases[] = {
      {50, 31, pressDragging, 0},   {50, 66.9, pressDragging, 0}, {50, 67, pressMissed, -1},
      {50, 30.9, pressMissed, -1},  {68, 40, pressMissed, -1},    {31.9, 40, pressMissed, -1},
      {32, 40, pressDragging, 0},   {196, 40, pressDragging, 1},  {231.9, 40, pressDragging, 1},
      {116, 40, pressDragging, 2},  {152, 40, pressMissed, -1},   {100, 40, pressMissed, -1},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(::testing::Message() << tc.x << "," << tc.y);
    // Ends the drag the previous case may have started, so that the dial checked below comes from
    // this press alone.
    c.finish();
    EXPECT_EQ(c.press(tc.x, tc.y, false, false), tc.want);
    EXPECT_EQ(c.dragID, tc.dial);
  }
  EXPECT_TRUE(notifications().empty()) << "a plain press edits nothing";
}

// The pointer rises 40 pixels, from 60 to 20. That is 40 / 400 = 0.1 of the range, or 40 / 4000 =
// 0.01 with Shift, which is passed to each move and not to the press.
TEST_F(Dials, VerticalDragMovesAFullSweepIn400PixelsOr4000WithShift) {
  for (bool fine : {false, true}) {
    SCOPED_TRACE(fine);
    // Both rounds start from 0.5. Setting a parameter this way leaves no entry in the handler's
    // log, so ClearLog only has to drop the edits of the first round.
    inst.set(kSemitones, 0.5);
    c.readControls(false);
    inst.handler->ClearLog();
    ASSERT_EQ(c.press(50, 60, false, false), pressDragging);
    c.move(50, 20, true, false, fine);
    const double want = 0.5 + (fine ? 0.01 : 0.1);
    EXPECT_NEAR(value(kSemitones), want, 1e-6);
    c.move(60, 20, true, false, fine);  // sideways motion changes nothing
    c.finish();
    EXPECT_EQ(edits(), (std::vector<std::string>{"beginEdit 0", "performEdit 0", "endEdit 0"}));
    // The host receives the value narrowed to float, so an exact comparison holds only if the
    // expected value takes the same trip through float and back.
    EXPECT_EQ(notifications()[1].value, static_cast<double>(static_cast<float>(want)));
  }
}

// The sweep is even in the mapped position, not in the normalized value: 20 pixels up add 20 / 400
// = 0.05 to what mappedPosition returns, whatever the slope of the mapping is at that point.
TEST_F(Dials, GranularityDragsMoveItsMappedPositionEvenly) {
  inst.set(kGranularity, 0.2);
  c.readControls(false);
  const double before = mappedPosition(kGranularity, value(kGranularity));
  ASSERT_EQ(c.press(200, 60, false, false), pressDragging);
  c.move(200, 40, true, false, false);
  EXPECT_NEAR(mappedPosition(kGranularity, value(kGranularity)), before + 0.05, 1e-6);
  c.move(200, -1000, true, false, false);  // past the top: clamped to the maximum
  EXPECT_EQ(value(kGranularity), 1.0);
}

// Angles grow clockwise on the screen, where y points down, and start at the ring's lower-left
// end. Left is then 45 and the top 135; the ring ends at 270, and 270 to 360 is the gap at the
// bottom.
TEST(DialAngle, ReferenceDirections) {
  EXPECT_NEAR(dialAngle(50, 10, 50, 49), 135, 1e-9);  // straight above
  EXPECT_NEAR(dialAngle(90, 49, 50, 49), 225, 1e-9);  // straight right
  EXPECT_NEAR(dialAngle(50, 90, 50, 49), 315, 1e-9);  // straight below
  EXPECT_NEAR(dialAngle(90, 89, 50, 49), 270, 1e-9);  // the ring's lower-right end
  EXPECT_NEAR(dialAngle(10, 49, 50, 49), 45, 1e-9);   // straight left
}

// Within 0 to 270 degrees the mapping is linear: 135 gives -12 + 135 / 270 × 24 = 0. An angle in
// the gap gives no value instead of the nearer end, so a pointer crossing the gap cannot throw the
// dial to an extreme, and NaN gives none either.
TEST(AngleValue, MapsTheRingOntoTheRangeAndNothingOutside) {
  EXPECT_EQ(angleValue(0, -12, 12), -12);
  EXPECT_EQ(angleValue(135, -12, 12), 0);
  EXPECT_EQ(angleValue(270, -12, 12), 12);
  EXPECT_EQ(angleValue(270.5, -12, 12), std::nullopt);
  EXPECT_EQ(angleValue(315, 2, 16), std::nullopt);
  EXPECT_EQ(angleValue(std::nan(""), 2, 16), std::nullopt);
}

TEST_F(Dials, AngleDragsFollowThePointerWhileTheRightButtonIsHeld) {
  inst.set(kSemitones, 0.25);
  c.readControls(false);
  // The press lies straight above the centre, which would mean the middle of the range, yet the
  // value stays at 0.25 below: only a move with the right button held sets it.
  ASSERT_EQ(c.press(50, 40, true, false), pressDragging);
  c.move(50, 10, true, false, false);  // only the left button: nothing
  c.move(50, 10, false, false, false); // no button: nothing
  EXPECT_EQ(value(kSemitones), 0.25);
  EXPECT_TRUE(notifications().empty());

  c.move(50, 10, false, true, false);  // straight above the centre (50, 49): the middle
  EXPECT_EQ(inst.param(kSemitones).GetPlain(), 0);
  // 225 degrees give -12 + 225 / 270 × 24 = 8.
  c.move(90, 49, false, true, false);  // straight right: 225 of 270 degrees
  EXPECT_NEAR(inst.param(kSemitones).GetPlain(), 8, 1e-5);
  c.move(50, 90, false, true, false);  // straight below lies past the ring's end
  EXPECT_NEAR(inst.param(kSemitones).GetPlain(), 8, 1e-5);
  c.finish();
  // Two performs for three moves with the right button: the move into the gap yields no value and
  // so sends nothing.
  EXPECT_EQ(edits(), (std::vector<std::string>{"beginEdit 0", "performEdit 0", "performEdit 0", "endEdit 0"}));
}

// The press itself sends a complete edit to 20 ms and closes it, then leaves the dial ready to be
// dragged. The drag opens a second edit only when it moves, so the host sees the reset and the
// drag as separate edits.
TEST_F(Dials, CtrlClickResetsAsOneEditThenDrags) {
  inst.set(kGranularity, 0.7);
  c.readControls(false);
  ASSERT_EQ(c.press(200, 50, false, true), pressDragging);
  const double reset = inst.param(kGranularity).Normalize(20);
  EXPECT_EQ(edits(), (std::vector<std::string>{"beginEdit 1", "performEdit 1", "endEdit 1"}));
  EXPECT_EQ(notifications()[1].value, static_cast<double>(static_cast<float>(reset)));
  EXPECT_NEAR(inst.param(kGranularity).GetPlain(), 20, 1e-3);
  EXPECT_EQ(c.dragID, kGranularity);

  inst.handler->ClearLog();
  c.move(200, 30, true, false, false);
  c.finish();
  EXPECT_EQ(edits(), (std::vector<std::string>{"beginEdit 1", "performEdit 1", "endEdit 1"}))
      << "the drag that follows is an edit of its own";
  EXPECT_GT(inst.param(kGranularity).GetPlain(), 20);
}

// Stages runs from 2 to 16, so a step takes 400 / 14, about 28.6 pixels, and the 30 pixels dragged
// here cross just one, from 4 to 5. The parameter holds whole stages while the frame follows the
// unrounded position, which keeps a slow drag from looking stuck.
TEST_F(Dials, StagesShowsFramesBetweenStepsWhileDraggedSlowly) {
  inst.set(kStages, inst.param(kStages).Normalize(4));
  c.readControls(false);
  ASSERT_EQ(c.panel().frames[2], 9);  // trunc(2 / 14 × 65)
  ASSERT_EQ(c.press(130, 60, false, false), pressDragging);
  std::set<int32_t> frames;
  std::set<double> stages;
  // One pixel moves the dial by 65 / 400, about 0.16 of a frame, so steps of one pixel cannot jump
  // over a frame.
  for (int y = 59; y >= 30; --y) {
    c.move(130, y, true, false, false);
    frames.insert(c.panel().frames[2]);
    stages.insert(inst.param(kStages).GetPlain());
  }
  // Stages 5 is frame 13; the frames on the way there show the pointer's position.
  for (int32_t f : {10, 11, 12, 13}) EXPECT_TRUE(frames.count(f)) << f;
  EXPECT_EQ(stages, (std::set<double>{4, 5}));
  c.finish();
  EXPECT_EQ(edits().front(), "beginEdit 2");
  EXPECT_EQ(edits().back(), "endEdit 2");

  // Released between steps, the dial stays where it was left until the parameter
  // changes elsewhere; then it shows that value.
  const int32_t left = c.panel().frames[2];
  EXPECT_EQ(c.panel().frames[2], left);
  inst.set(kStages, inst.param(kStages).Normalize(9));
  EXPECT_EQ(c.panel().frames[2], 32);  // trunc(7 / 14 × 65)
}

TEST_F(Dials, TheLastFactoryProgramShowsStagesBetweenFourAndFive) {
  inst.set(kProgram, 1.0);  // WishyWoshy: Stages 4, factory grain 0.62
  ASSERT_EQ(inst.param(kStages).GetPlain(), 4);
  ASSERT_EQ(inst.proc().FactoryGrainLength(), 0.62);
  EXPECT_EQ(c.panel().frames[2], 11);  // trunc(2.5 / 14 × 65)

  // The Stages value is the same in both programs, so the change from frame 11 to 9 can come only
  // from the program's grain.
  inst.set(kProgram, 2.0 / 3);  // Hard Flange: Stages 4 too, but its own grain
  EXPECT_EQ(c.panel().frames[2], 9);
}

// The mapping climbs steeply at the bottom, where 0.001 already shows frame 5, and flattens
// towards the top. Full scale shows 64, not the 65 that a position of 1 × 65 would give.
TEST_F(Dials, GranularityFrameFollowsItsMappedPosition) {
  struct {
    double normalized;
    int32_t frame;
  } cases[] = {{0, 0}, {0.5, 50}, {1, 64}, {0.001, 5}};
  for (const auto& tc : cases) {
    inst.set(kGranularity, tc.normalized);
    EXPECT_EQ(c.panel().frames[1], tc.frame) << tc.normalized;
  }
}

TEST_F(Dials, ValuesChangedElsewhereMoveTheDials) {
  granularPanel before = c.panel();
  // No readControls follows: panel() has to notice the new value itself. With nothing changed, two
  // panels in a row compare equal.
  inst.set(kSemitones, 1.0);
  granularPanel after = c.panel();
  EXPECT_EQ(after.frames[0], 64);
  EXPECT_EQ(after.values[0], "12");
  EXPECT_FALSE(before == after);
  EXPECT_TRUE(c.panel() == after);
}

TEST_F(Dials, NoEditsWhileDetached) {
  ASSERT_EQ(c.press(50, 60, false, false), pressDragging);
  // Cleared only after the press, so a drag is already under way when the move finds the controls
  // detached.
  c.attached = false;
  const double before = value(kSemitones);
  c.move(50, 20, true, false, false);
  c.finish();
  EXPECT_EQ(value(kSemitones), before);
  EXPECT_TRUE(notifications().empty());
}

// finish() is called once, at the end, yet both edits are closed, and endEdit 0 comes before
// beginEdit 1: two dials are never in an open edit together.
TEST_F(Dials, ANewPressEndsTheGestureBefore) {
  ASSERT_EQ(c.press(50, 60, false, false), pressDragging);
  c.move(50, 50, true, false, false);
  ASSERT_EQ(c.press(200, 60, false, false), pressDragging);
  c.move(200, 50, true, false, false);
  c.finish();
  EXPECT_EQ(edits(), (std::vector<std::string>{"beginEdit 0", "performEdit 0", "endEdit 0", "beginEdit 1",
                                               "performEdit 1", "endEdit 1"}));
}

// A host that reacts inside its edit callbacks: the end of an edit must never run
// inside another call to the host, and the gesture must stop where the host ended it.
TEST_F(Dials, AnEndDuringAHostCallWaitsUntilTheCallReturns) {
  bool insideHost = false;
  std::string endedInside;
  auto react = [&](const char* method, auto action) {
    // method and action are copied because they are parameters of react and gone by the time the
    // hook runs; the two locals of the test outlive it and are taken by reference.
    inst.handler->SetEditHook([&, method, action](const HandlerCall& call) {
      // Stands before the filter on the method name, because a nested endEdit arrives while the
      // hook is still busy with another method and would otherwise be passed over.
      if (call.method == "endEdit" && insideHost) endedInside = "endEdit inside " + std::string(method);
      if (call.method != method) return;
      insideHost = true;
      action();
      insideHost = false;
    });
  };

  // The host ends the gesture inside beginEdit: the edit just opened is closed
  // afterwards, nothing is performed and the dial keeps its place.
  react("beginEdit", [&] { c.finish(); });
  const double before = value(kSemitones);
  ASSERT_EQ(c.press(50, 60, false, false), pressDragging);
  c.move(50, 20, true, false, false);
  EXPECT_EQ(edits(), (std::vector<std::string>{"beginEdit 0", "endEdit 0"}));
  EXPECT_EQ(value(kSemitones), before);
  EXPECT_EQ(c.dragID, -1);
  EXPECT_EQ(c.editID, -1);

  // The host removes the editor inside performEdit: the end follows the perform.
  inst.handler->ClearLog();
  react("performEdit", [&] {
    ++c.attachment;
    c.attached = false;
    c.finish();
  });
  ASSERT_EQ(c.press(50, 60, false, false), pressDragging);
  c.move(50, 20, true, false, false);
  // The gesture ended inside the first move's perform, so this move finds no drag and adds no
  // second performEdit.
  c.move(50, 10, true, false, false);
  EXPECT_EQ(edits(), (std::vector<std::string>{"beginEdit 0", "performEdit 0", "endEdit 0"}));
  // Both are back at rest: the end that had to wait has been delivered and cannot be sent again.
  EXPECT_FALSE(c.notifying);
  EXPECT_EQ(c.pendingEnd, -1);
  EXPECT_EQ(endedInside, "");
  // The hook refers to locals of this test, while the instance belongs to the fixture and lives on
  // after them.
  inst.handler->SetEditHook(nullptr);
}

// The reset's perform ends the gesture, so press answers pressConsumed where a Ctrl-click normally
// answers pressDragging. The edit is still closed, after the perform has returned.
TEST_F(Dials, ACtrlClickThatTheHostEndsStartsNoDrag) {
  inst.handler->SetEditHook([&](const HandlerCall& call) {
    if (call.method == "performEdit") {
      ++c.attachment;
      c.attached = false;
      c.finish();
    }
  });
  EXPECT_EQ(c.press(50, 50, false, true), pressConsumed);
  EXPECT_EQ(c.dragID, -1);
  EXPECT_EQ(edits(), (std::vector<std::string>{"beginEdit 0", "performEdit 0", "endEdit 0"}));
  inst.handler->SetEditHook(nullptr);
}

// An instance that reports values but no parameter shapes and no factory grain length,
// as a host whose instance lacks Quiverline's parameters would.
struct shapeless final : marlin::framework::editor::EditorParameters {
  std::pair<double, bool> Normalized(uint32_t id) const override { return {values.at(id), true}; }
  std::optional<marlin::framework::editor::ParameterShape> Shape(uint32_t) const override { return std::nullopt; }
  std::pair<double, bool> DisplayValue(uint32_t) const override { return {0, false}; }
  marlin::errors::Error BeginEdit(uint32_t) const override { return {}; }
  marlin::errors::Error PerformEdit(uint32_t id, double normalized) const override {
    values.at(id) = normalized;
    ++performed;
    return {};
  }
  marlin::errors::Error EndEdit(uint32_t) const override { return {}; }

  // One value for each id from 0 to 4; at() throws on any other. Both members are mutable because
  // the interface's edit methods are const.
  mutable std::array<double, 5> values{0.5, 0.5, 0.5, 0, 0};
  mutable int performed = 0;
};

TEST(ShapelessDials, MoveByDragsOnlyAndShowNoValues) {
  auto params = std::make_shared<shapeless>();
  marlin::framework::editor::EditorContext ctx;
  ctx.parameters = params;
  granularControls c(ctx);
  c.attached = true;
  c.attachment = 1;
  c.readControls(true);
  // Frames need only the normalized value: 0.5 × 65 truncates to 32, and Granularity shows 50 just
  // as it does with a real instance.
  EXPECT_EQ(c.panel().frames, (std::array<int32_t, 3>{32, 50, 32}));
  EXPECT_EQ(c.panel().values, (std::array<std::string, 3>{}));

  // A reset and an angle drag need the range: they edit nothing.
  ASSERT_EQ(c.press(50, 49, false, true), pressDragging);
  c.finish();
  ASSERT_EQ(c.press(50, 49, true, false), pressDragging);
  c.move(35, 60, false, true, false);
  c.finish();
  EXPECT_EQ(params->performed, 0);

  // A plain drag works on the normalized value alone, so it needs no range: 40 pixels add 0.1.
  // With no shape to give steps, Stages keeps the 0.6 unrounded.
  ASSERT_EQ(c.press(134, 60, false, false), pressDragging);
  c.move(134, 20, true, false, false);
  c.finish();
  EXPECT_EQ(params->performed, 1);
  EXPECT_NEAR(params->values[kStages], 0.6, 1e-6);
}

// Ties go to the even digit: 1.25 becomes 1.2, and Stages 4.5 and 5.5 become 4 and 6. Trailing
// zeros are dropped, and a tiny negative value loses its sign. For id 1 the alias replaces the
// value only when plain is 1 and the alias is not 0, so 1.5 with alias 0.2 stays 1.5 ms.
TEST(GranularCaption, ValueTexts) {
  struct {
    uint32_t id;
    double plain, alias;
    const char* want;
  } cases[] = {
      {0, 2, 0, "2"},          {0, -11.75, 0, "-12"},     {0, 0.5, 0, "0.5"},        {0, 1.25, 0, "1.2"},
      {0, 1.35, 0, "1.4"},     {0, -0.004, 0, "0"},       {0, 0.004, 0, "0"},        {0, 12, 0, "12"},
      {0, -0.25, 0, "-0.25"},  {0, 0.01, 0, "0.01"},      {1, 20, 0, "20 ms"},       {1, 123.456, 0, "123.5 ms"},
      {1, 1, 0.2, "0.2 ms"},   {1, 1, 0, "1 ms"},         {1, 1000, 0.5, "1000 ms"}, {1, 999.95, 0, "1000 ms"},
      {1, 1, 0.023, "0.02 ms"}, {1, 1.5, 0.2, "1.5 ms"},  {2, 5, 0, "5"},            {2, 4.5, 0, "4"},
      {2, 5.5, 0, "6"},        {2, 16, 0, "16"},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(granularCaption(tc.id, tc.plain, tc.alias), tc.want) << tc.id << " " << tc.plain << " " << tc.alias;
  }
}

}  // namespace
}  // namespace quiverline
