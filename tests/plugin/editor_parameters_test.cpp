// The editor's parameter access on a Quiverline instance record: edits take the
// host's setParamNormalized path and reach the host's component handler as one
// gesture, each call on its own counted reference.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/component_handler.hpp"
#include "pkg/errors/errors.hpp"
#include "pkg/plugin/editor_parameters.hpp"
#include "pkg/plugin/wrapper.hpp"
#include "pkg/vst3/errors.hpp"
#include "plugins/pitch/quiverline/processor.hpp"

namespace marlin::plugin {
namespace {

using testhost::HandlerCall;
using testhost::HostComponentHandler;
using testhost::MakeHost;

// An instance record as the factory builds it, without a handle: the editor's
// access needs none.
struct Record {
  // Members are destroyed in reverse order, so the handler would go before w. That is why the
  // destructor body has w give up its reference first, while the handler still exists.
  componentWrapper w;
  // Made even when withHandler is false, so that a test can show that a handler that was never
  // attached hears nothing.
  testhost::HostPtr<HostComponentHandler> handler = MakeHost<HostComponentHandler>();

  explicit Record(bool withHandler = true) {
    // The programs are attached and the wrapper is set before Initialize, so the component has
    // both when it initializes. Every later step relies on w.component being filled here.
    w.component = std::make_unique<componentImpl>(quiverline::newProcessor());
    EXPECT_FALSE(w.component->attachFactoryPrograms());
    w.component->SetWrapper(&w);
    EXPECT_FALSE(w.component->Initialize(nullptr));
    if (withHandler) w.setComponentHandler(handler->Handler());
    // Drops whatever attaching the handler logged, so the tests compare only the calls their own
    // edits cause.
    handler->ClearLog();
  }
  ~Record() { w.releaseComponentHandler(); }

  // The accessor is built on the address of w, so use it only while this Record lives.
  instanceParameters params() { return instanceParameters(&w); }
};

// addRef and release concern no parameter; the log holds them with ID 0 and value 0, which the
// defaults supply.
HandlerCall call(std::string method, uint32_t id = 0, double value = 0) { return {std::move(method), id, value}; }

void expectCalls(const HostComponentHandler& h, const std::vector<HandlerCall>& want) {
  auto got = h.Calls();
  // The size check has to be fatal because the loop indexes both vectors by got's size. It ends
  // only this helper, and the calling test goes on.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].method, want[i].method);
    EXPECT_EQ(got[i].id, want[i].id);
    // Exact comparison works because a value in range reaches the handler as the same double that
    // was sent.
    EXPECT_EQ(got[i].value, want[i].value);
  }
}

TEST(EditorParameters, AGestureReachesTheHandlerInOrder) {
  Record r;
  instanceParameters p = r.params();
  ASSERT_FALSE(p.BeginEdit(quiverline::kSemitones));
  ASSERT_FALSE(p.PerformEdit(quiverline::kSemitones, 0.25));
  ASSERT_FALSE(p.PerformEdit(quiverline::kSemitones, 0.75));
  ASSERT_FALSE(p.EndEdit(quiverline::kSemitones));
  // Three entries for each of the four edits: the reference taken for one call is released before
  // the next call takes its own, so none is held across the gesture.
  expectCalls(*r.handler, {
                              call("addRef"),
                              call("beginEdit", 0),
                              call("release"),
                              call("addRef"),
                              call("performEdit", 0, 0.25),
                              call("release"),
                              call("addRef"),
                              call("performEdit", 0, 0.75),
                              call("release"),
                              call("addRef"),
                              call("endEdit", 0),
                              call("release"),
                          });
  EXPECT_EQ(r.handler->RefCount(), 2u) << "the test's and the instance's";
  EXPECT_EQ(p.Normalized(quiverline::kSemitones), (std::pair<double, bool>{0.75, true}));
  // The controller hook ran: moving Semitones ends its startup override.
  auto& proc = static_cast<quiverline::processor&>(r.w.component->Processor());
  EXPECT_EQ(proc.Startup(), quiverline::kStartupGrain | quiverline::kStartupStages);
}

TEST(EditorParameters, ValuesAreCheckedBeforeAnythingIsSent) {
  Record r;
  instanceParameters p = r.params();
  const double before = p.Normalized(quiverline::kStages).first;
  // Infinities are refused like NaN, not clamped to the nearest end of the range as finite values
  // are.
  for (double bad : {std::nan(""), double{INFINITY}, -double{INFINITY}}) {
    auto err = p.PerformEdit(quiverline::kStages, bad);
    EXPECT_EQ(err, vst3::ErrInvalidArgument);
  }
  EXPECT_TRUE(r.handler->Calls().empty());
  EXPECT_EQ(p.Normalized(quiverline::kStages).first, before);

  // Out of range: clamped, then stored and reported as the clamped value. The host
  // hears the value sent, the parameter keeps what the processor made of it.
  const struct {
    uint32_t id;
    double sent, reported, stored;
  } cases[] = {
      {quiverline::kSemitones, -0.2, 0, 0},
      {quiverline::kSemitones, 1.7, 1, 1},
      {quiverline::kStages, 0.52, 0.52, 0.5},  // 9.28 stages store 9
      {quiverline::kMix, 0.3, 0.3, 1},         // Mix stays at 100 %
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.sent);
    // The rows share one record, so the log must be emptied for each; otherwise the count would
    // include earlier rows' calls.
    r.handler->ClearLog();
    ASSERT_FALSE(p.PerformEdit(c.id, c.sent));
    expectCalls(*r.handler, {call("addRef"), call("performEdit", c.id, c.reported), call("release")});
    // Stages has 2 at normalized 0 and spans 14 more. Sending 0.52 gives 2 + 0.52 * 14 = 9.28,
    // which is stored as 9 and reads back as (9 - 2) / 14 = 0.5.
    EXPECT_EQ(p.Normalized(c.id).first, c.stored);
  }
}

TEST(EditorParameters, ProgramEditsSelectTheProgram) {
  Record r;
  instanceParameters p = r.params();
  // Four programs sit at 0, 1/3, 2/3 and 1, so 1/3 selects the second, Soft Flange.
  ASSERT_FALSE(p.PerformEdit(quiverline::kProgram, 1.0 / 3));
  EXPECT_EQ(p.Normalized(quiverline::kProgram).first, 1.0 / 3);
  EXPECT_EQ(p.Normalized(quiverline::kStages).first, 0) << "Soft Flange's 2 stages";
  // Only the program edit itself is reported. The change it makes to Stages reaches the parameter
  // without a handler call of its own.
  expectCalls(*r.handler, {call("addRef"), call("performEdit", 4, 1.0 / 3), call("release")});
}

TEST(EditorParameters, ShapesComeFromTheRegistryAndDisplayValuesFromTheProcessor) {
  Record r;
  instanceParameters p = r.params();
  // The cast holds because Record builds its component on quiverline::newProcessor().
  auto& proc = static_cast<quiverline::processor&>(r.w.component->Processor());
  for (uint32_t id : {quiverline::kSemitones, quiverline::kGranularity, quiverline::kStages, quiverline::kProgram}) {
    SCOPED_TRACE(id);
    auto shape = p.Shape(id);
    ASSERT_TRUE(shape);
    const framework::param::Parameter& param = *proc.GetParameters()->Get(id);
    EXPECT_EQ(shape->Min(), param.Min());
    EXPECT_EQ(shape->Max(), param.Max());
    EXPECT_EQ(shape->StepCount(), param.StepCount());
    // Both ends and points between them must match exactly, so the shape has to round stepped
    // parameters just as the registry does.
    for (double n : {0.0, 0.123, 0.5, 0.77, 1.0}) EXPECT_EQ(shape->Denormalize(n), param.Denormalize(n));
  }
  EXPECT_EQ(p.Shape(quiverline::kStages)->Denormalize(0.52), 9);
  EXPECT_FALSE(p.Shape(quiverline::kFactoryGrainAliasID)) << "the factory grain length is no host parameter";

  // The factory grain length: a fresh instance's, a program's, and none once the user
  // takes Granularity over.
  EXPECT_EQ(p.DisplayValue(quiverline::kFactoryGrainAliasID), (std::pair<double, bool>{0.2, true}));
  ASSERT_FALSE(p.PerformEdit(quiverline::kProgram, 1.0));
  EXPECT_EQ(p.DisplayValue(quiverline::kFactoryGrainAliasID), (std::pair<double, bool>{0.62, true}));
  // This edit has to follow the program selection, which sets a factory length of 0.62 for it to
  // clear.
  ASSERT_FALSE(p.PerformEdit(quiverline::kGranularity, 0.5));
  EXPECT_EQ(p.DisplayValue(quiverline::kFactoryGrainAliasID), (std::pair<double, bool>{0, true}));
  EXPECT_EQ(p.DisplayValue(quiverline::kSemitones), (std::pair<double, bool>{0, false}))
      << "host parameters are no display values";
}

TEST(EditorParameters, UnknownParametersAndMissingInstancesAreRefused) {
  Record r;
  Record noHandler(false);
  // A default wrapper has no component, so the accessor gets a valid record with nothing behind
  // it.
  componentWrapper empty;
  const struct {
    const char* name;
    instanceParameters p;
    uint32_t id;
  } cases[] = {
      {"unknown ID", r.params(), 99},
      {"no record", instanceParameters(nullptr), quiverline::kMix},
      {"record without component", instanceParameters(&empty), quiverline::kMix},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.p.Normalized(c.id), (std::pair<double, bool>{0, false}));
    EXPECT_FALSE(c.p.Shape(c.id));
    EXPECT_EQ(c.p.BeginEdit(c.id), vst3::ErrInvalidArgument);
    // 0.5 is a valid value, so the refusal can only come from the ID or the absent instance.
    EXPECT_EQ(c.p.PerformEdit(c.id, 0.5), vst3::ErrInvalidArgument);
    EXPECT_EQ(c.p.EndEdit(c.id), vst3::ErrInvalidArgument);
  }
  // Of the three rows only the unknown ID is tied to a record with a handler, so this shows that
  // its refusal comes before any reference is taken.
  EXPECT_TRUE(r.handler->Calls().empty());
  EXPECT_FALSE(instanceParameters(nullptr).DisplayValue(quiverline::kFactoryGrainAliasID).second);
  EXPECT_FALSE(instanceParameters(&empty).DisplayValue(quiverline::kFactoryGrainAliasID).second);

  // Without a handler the edit still happens; only the report is dropped.
  instanceParameters quiet = noHandler.params();
  ASSERT_FALSE(quiet.BeginEdit(quiverline::kSemitones));
  ASSERT_FALSE(quiet.PerformEdit(quiverline::kSemitones, 0.5));
  ASSERT_FALSE(quiet.EndEdit(quiverline::kSemitones));
  EXPECT_EQ(quiet.Normalized(quiverline::kSemitones).first, 0.5);
  // This handler exists but was never attached to the record, so its log stays empty although all
  // three calls succeeded.
  EXPECT_TRUE(noHandler.handler->Calls().empty());
}

}  // namespace
}  // namespace marlin::plugin
