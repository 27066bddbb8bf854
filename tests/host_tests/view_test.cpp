// The plug view through the host's eyes, from the host to the editor: creation,
// interfaces and references, attachment, sizes and scale, input. Every rule is
// checked through the exported entry points and method tables, without X11.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host_tests/view_fixture.hpp"

namespace marlin::testhost {
namespace {

// ---- creation ------------------------------------------------------------------

TEST_F(PlugView, OnlyTheExactNameEditorAsksForAView) {
  // The refused names differ from the accepted one in case, by a trailing blank or altogether, so
  // a match that ignores case or compares only a prefix would fail here.
  for (const char* name : {"Editor", "EDITOR", "editor ", "", "view", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(name ? name : "null");
    EXPECT_FALSE(Create(name));
  }
  // A refused name is turned away before the createView report that opens the list of the accepted
  // case below, so the log stays empty.
  EXPECT_TRUE(EditorScript::Calls().empty());
  // Three is the component's count while the instance has no view; the tests below compare against
  // it to find a leaked or lost reference.
  EXPECT_EQ(ComponentRefs(), 3u);

  Ref<Vst3IPlugView> v = Create();
  ASSERT_TRUE(v);
  EXPECT_EQ(ComponentRefs(), 4u);  // the view holds its instance
  EXPECT_EQ(RefCount(v.get()), 1u);
  // reset gives back the count that is left. Zero means the view is gone, and with it the
  // reference it held on the component.
  EXPECT_EQ(v.reset(), 0u);
  EXPECT_EQ(ComponentRefs(), 3u);
  // The whole life of a view that is never attached: the initial size is asked once, during
  // creation, and the editor is destroyed with the last release, without a Remove.
  EXPECT_EQ(EditorScript::Methods(), (std::vector<std::string>{"IEditController.createView", "CreateEditor",
                                                                "InitialSize", "Destroyed"}));
}

// Creation can stop at two points. Before an editor exists there is nothing to destroy; once it
// exists, a bad or throwing InitialSize must still destroy it exactly once. Either way the
// component's count returns to three.
TEST_F(PlugView, NoEditorOrAnEmptyInitialSizeGivesNoView) {
  EditorProbeReply none;
  none.noEditor = true;
  const struct {
    const char* name;
    const char* method;
    EditorProbeReply reply;
    bool editorMade;
    bool logged;
  } cases[] = {
      {"no editor", "CreateEditor", none, false, false},
      {"0 x 93", "InitialSize", Size(0, 93), true, false},
      {"93 x 0", "InitialSize", Size(93, 0), true, false},
      {"-1 x 93", "InitialSize", Size(-1, 93), true, false},
      {"CreateEditor throws", "CreateEditor", Raising(), false, true},
      {"InitialSize throws", "InitialSize", Raising(), true, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Drops the previous case's reply and calls, so that Destroyed is counted for this case alone.
    EditorScript::Reset();
    EditorScript::Reply(k.method, k.reply);
    StderrCapture capture;
    EXPECT_FALSE(Create());
    const std::string log = capture.Finish();
    EXPECT_EQ(ComponentRefs(), 3u);
    // A made editor is freed with the record that holds it.
    EXPECT_EQ(Count(EditorScript::Methods(), "Destroyed"), k.editorMade ? 1 : 0);
    // rfind with position 0 is a starts-with test. It is compared with the flag in both
    // directions, so a plain refusal must not open the log with a panic line, and an exception
    // must.
    EXPECT_EQ(log.rfind("marlin: panic in CoreEditControllerCreateView: ", 0) == 0, k.logged) << log;
  }

  // A processor that is no editor provider has no view either.
  StderrCapture quiet;  // the lifecycle processor announces itself
  Instance plain = CreateInstance(factory, *factory.FindClass("Lifecycle"));
  ASSERT_TRUE(plain);
  Vst3IEditController* ec = plain.controller.get();
  // Create() is bound to the fixture's own instance, so this one is asked through its method table
  // directly.
  EXPECT_EQ(ec->vtbl->createView(ec, "editor"), nullptr);
  EXPECT_EQ(RefCount(plain.component.get()), 3u);
  // Releases the instance while its output is still captured. ec was borrowed from it and must not
  // be used after this.
  plain = {};
}

// ---- interfaces and references -------------------------------------------------------

TEST_F(PlugView, ContentScaleFaceOnlyOnAScalableEditorAndSharingTheCount) {
  Ref<Vst3IPlugView> plain = Open();
  ASSERT_TRUE(plain);
  // Starts as a non-null value, so the null found afterwards proves that the failing query wrote
  // it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(Query(plain.get(), Vst3IID_IPlugViewContentScaleSupport, &out), kVst3NoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(RefCount(plain.get()), 1u);

  Ref<Vst3IPlugView> scalable = Open(kEditorScalable);
  ASSERT_TRUE(scalable);
  // Retain adds a reference for the temporary, which gives it up at the end of the statement. What
  // remains is one reference for scalable and one for scale.
  auto scale = Ref<Vst3IPlugView>::Retain(scalable.get()).Query<Vst3IPlugViewContentScaleSupport>(
      Vst3IID_IPlugViewContentScaleSupport);
  ASSERT_TRUE(scale);
  // The two interfaces have different addresses but one count. Adding through one and releasing
  // through the other shows it: 2, then 3 by way of scale, then 2 again by way of the view.
  EXPECT_NE(static_cast<void*>(scale.get()), static_cast<void*>(scalable.get()));
  EXPECT_EQ(RefCount(scalable.get()), 2u);
  EXPECT_EQ(RefCount(scale.get()), 2u);
  EXPECT_EQ(AddRef(scale.get()), 3u);
  EXPECT_EQ(Release(scalable.get()), 2u);
  // Back from the scale face to the view itself.
  auto view = scale.Query<Vst3IPlugView>(Vst3IID_IPlugView);
  // The round trip must end at the very same pointer, since hosts may compare interface pointers
  // to tell objects apart.
  EXPECT_EQ(view.get(), scalable.get());
  view.reset();
  scale.reset();
  EXPECT_EQ(RefCount(scalable.get()), 1u);
}

TEST_F(PlugView, QueryInterfaceAnswers) {
  Ref<Vst3IPlugView> v = Open();
  ASSERT_TRUE(v);
  void* out = reinterpret_cast<void*>(1);
  // Even with a null interface id the output is cleared, so a caller that ignores the result does
  // not keep a stale pointer.
  EXPECT_EQ(Query(v.get(), nullptr, &out), kVst3InvalidArgument);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(Query(v.get(), Vst3IID_IPlugView, nullptr), kVst3InvalidArgument);
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(Query(v.get(), Vst3IID_IEditController, &out), kVst3NoInterface);
  EXPECT_EQ(out, nullptr);
  for (const char* iid : {Vst3IID_FUnknown, Vst3IID_IPlugView}) {
    ASSERT_EQ(Query(v.get(), iid, &out), kVst3ResultOk);
    EXPECT_EQ(out, v.get());
    // A successful query hands over a reference. Without this release the count below would be 3
    // instead of 1.
    Release(out);
  }
  EXPECT_EQ(RefCount(v.get()), 1u);
}

TEST_F(PlugView, HoldsOneReferenceOnTheCurrentFrameAndDropsItOnce) {
  auto other = MakeHost<HostPlugFrame>();
  Ref<Vst3IPlugView> v = Create();
  ASSERT_TRUE(v);
  auto setFrame = [&](Vst3IPlugFrame* f) { return v->vtbl->setFrame(v.get(), f); };
  EXPECT_EQ(setFrame(frame->Frame()), kVst3ResultOk);
  // Setting the frame that is already set must leave the count alone: 2 is the test's own
  // reference plus the view's one.
  EXPECT_EQ(setFrame(frame->Frame()), kVst3ResultOk);
  EXPECT_EQ(frame->RefCount(), 2u);
  EXPECT_EQ(setFrame(other->Frame()), kVst3ResultOk);
  EXPECT_EQ(frame->RefCount(), 1u);
  EXPECT_EQ(other->RefCount(), 2u);
  EXPECT_EQ(setFrame(nullptr), kVst3ResultOk);
  EXPECT_EQ(other->RefCount(), 1u);
  EXPECT_EQ(setFrame(frame->Frame()), kVst3ResultOk);
  // The frame is still set here, so the view's destruction has to release it.
  v.reset();
  EXPECT_EQ(frame->RefCount(), 1u);
  // The first call and the one after the null each add a reference; the switch to the other frame
  // and the view's end each release one. An add and release for the repeated call would make both
  // counts 3.
  EXPECT_EQ(Count(frame->Methods(), "addRef"), 2);
  EXPECT_EQ(Count(frame->Methods(), "release"), 2);
  EXPECT_EQ(ComponentRefs(), 3u);
}

// ---- attachment ----------------------------------------------------------------------

TEST_F(PlugView, AttachAndRemoveFollowTheAttachmentStates) {
  Ref<Vst3IPlugView> v = Open();
  ASSERT_TRUE(v);
  Vst3IPlugView* p = v.get();
  // Drops the calls made while opening, so the lists below start with this test's own calls.
  EditorScript::Reset();

  EXPECT_EQ(Remove(v), kVst3ResultFalse);  // never attached
  EXPECT_EQ(p->vtbl->attached(p, nullptr, kX11), kVst3InvalidArgument);
  EXPECT_EQ(p->vtbl->attached(p, reinterpret_cast<void*>(kParent), nullptr), kVst3InvalidArgument);
  EXPECT_EQ(p->vtbl->isPlatformTypeSupported(p, nullptr), kVst3ResultFalse);
  EXPECT_EQ(p->vtbl->isPlatformTypeSupported(p, "HWND"), kVst3ResultFalse);
  EXPECT_EQ(p->vtbl->isPlatformTypeSupported(p, kX11), kVst3ResultOk);
  EXPECT_EQ(p->vtbl->attached(p, reinterpret_cast<void*>(kParent), "HWND"), kVst3ResultFalse);
  // Null arguments leave no trace: neither attached call with a null is reported, and a null type
  // never reaches SupportsPlatform. The foreign type is reported and put to the editor, but stops
  // short of Attach. A removed call is reported even when nothing is attached.
  EXPECT_EQ(EditorScript::Methods(),
            (std::vector<std::string>{"IPlugView.removed", "SupportsPlatform", "SupportsPlatform",
                                      "IPlugView.attached", "SupportsPlatform"}));

  EditorScript::Reset();
  EXPECT_EQ(Attach(v), kVst3ResultOk);
  EXPECT_EQ(Attach(v), kVst3ResultFalse);  // the first attachment stays
  EXPECT_EQ(Remove(v), kVst3ResultOk);
  EXPECT_EQ(Remove(v), kVst3ResultFalse);
  EXPECT_EQ(Attach(v), kVst3ResultOk);  // detached again, so it may attach again
  // The refused second attach and second remove show up only as host reports. The attachment state
  // is checked before the editor is asked, so Attach and Remove stay paired.
  EXPECT_EQ(EditorScript::Methods(),
            (std::vector<std::string>{"IPlugView.attached", "SupportsPlatform", "Attach", "IPlugView.attached",
                                      "IPlugView.removed", "Remove", "IPlugView.removed", "IPlugView.attached",
                                      "SupportsPlatform", "Attach"}));
  // The platform type and the parent window id reach the editor unchanged. The id is a mere number
  // here; no window stands behind it.
  auto attach = EditorScript::Of("Attach").front();
  EXPECT_EQ(attach.text, kX11);
  EXPECT_EQ(attach.ints[0], static_cast<int64_t>(kParent));
  EXPECT_EQ(Remove(v), kVst3ResultOk);
}

// The editor starts a timer inside Attach and then fails or throws. The view must undo the timer
// itself, since no removed call will follow a failed attach.
TEST_F(PlugView, FailedAttachStopsItsTimersAndLeavesTheViewDetached) {
  for (bool raise : {false, true}) {
    SCOPED_TRACE(raise ? "throws" : "fails");
    Ref<Vst3IPlugView> v = Open();
    ASSERT_TRUE(v);
    EditorProbeReply attach = StartingTimer(30'000'000);
    (raise ? attach.raise : attach.fail) = true;
    EditorScript::Reply("Attach", attach);
    // Setting the frame was logged too; from here the log covers the attach alone.
    frame->ClearLog();
    StderrCapture capture;
    EXPECT_EQ(Attach(v), kVst3ResultFalse);
    const std::string log = capture.Finish();
    EXPECT_EQ(EditorScript::LastResult("StartTimer"), "");
    EXPECT_TRUE(frame->Timers().empty());
    // One registration and one removal show that the timer really was started and then withdrawn,
    // which the empty timer list alone would not prove.
    EXPECT_EQ(Count(frame->Methods(), "registerTimer"), 1);
    EXPECT_EQ(Count(frame->Methods(), "unregisterTimer"), 1);
    EXPECT_EQ(log.rfind("marlin: panic in CorePlugViewAttach: test editor fails in Attach\n", 0) == 0, raise)
        << log;

    // The default reply lets Attach succeed. A view that still counted as attached would answer
    // kVst3ResultFalse here.
    EditorScript::Reply("Attach", {});
    EXPECT_EQ(Attach(v), kVst3ResultOk);
    EXPECT_EQ(Remove(v), kVst3ResultOk);
  }
}

// ---- sizes and scale -------------------------------------------------------------

TEST_F(PlugView, OnSizeStoresWhatTheEditorAccepts) {
  Ref<Vst3IPlugView> v = Open();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->vtbl->getSize(v.get(), nullptr), kVst3InvalidArgument);
  // Before any onSize the rectangle is the editor's initial size placed at the origin.
  EXPECT_EQ(GetSize(v), (Vst3ViewRect{0, 0, 300, 200}));
  EXPECT_EQ(v->vtbl->onSize(v.get(), nullptr), kVst3InvalidArgument);

  // The differences must be taken in more than 32 bits. kMax - kMin is 4294967295, which would
  // wrap to -1, and kMin - kMax is -4294967295, which would wrap to 1 and pass for a valid height.
  const Vst3ViewRect invalid[] = {
      {0, 0, -1, 10},          // right < left
      {0, 0, 0, 10},           // no width
      {5, 9, 15, 9},           // no height
      {kMin, 0, kMax, 10},     // width beyond 32 bits
      {0, kMax, 10, kMin},     // height beyond 32 bits, negative
  };
  for (const auto& r : invalid) {
    SCOPED_TRACE(::testing::PrintToString(r));
    EXPECT_EQ(OnSize(v, r), kVst3InvalidArgument);
  }
  EXPECT_TRUE(EditorScript::Of("Resize").empty());
  EXPECT_EQ(GetSize(v), (Vst3ViewRect{0, 0, 300, 200}));

  // The editor is told only the extent, 410 - 10 = 400 by 320 - 20 = 300, while the view keeps the
  // whole rectangle with its position.
  EXPECT_EQ(OnSize(v, {10, 20, 410, 320}), kVst3ResultOk);
  auto resize = EditorScript::Of("Resize");
  ASSERT_EQ(resize.size(), 1u);
  EXPECT_EQ(resize[0].ints[0], 400);
  EXPECT_EQ(resize[0].ints[1], 300);
  EXPECT_EQ(GetSize(v), (Vst3ViewRect{10, 20, 410, 320}));

  EditorScript::Reply("Resize", Failing());
  // The rectangle is stored only after the editor has accepted the size, so a refusal or an
  // exception leaves the last accepted one in place.
  EXPECT_EQ(OnSize(v, {0, 0, 640, 480}), kVst3ResultFalse);
  EXPECT_EQ(GetSize(v), (Vst3ViewRect{10, 20, 410, 320}));

  EditorScript::Reply("Resize", Raising());
  StderrCapture capture;
  EXPECT_EQ(OnSize(v, {0, 0, 640, 480}), kVst3ResultFalse);
  EXPECT_EQ(capture.Finish().rfind("marlin: panic in CorePlugViewResize: test editor fails in Resize\n", 0), 0u);
  EXPECT_EQ(GetSize(v), (Vst3ViewRect{10, 20, 410, 320}));
}

TEST_F(PlugView, SizeConstraintsComeFromAResizableEditor) {
  Ref<Vst3IPlugView> fixed = Open();
  ASSERT_TRUE(fixed);
  Vst3ViewRect r{0, 0, 100, 100};
  EXPECT_EQ(fixed->vtbl->canResize(fixed.get()), kVst3ResultFalse);
  EXPECT_EQ(fixed->vtbl->checkSizeConstraint(fixed.get(), &r), kVst3ResultFalse);
  EXPECT_EQ(r, (Vst3ViewRect{0, 0, 100, 100}));

  Ref<Vst3IPlugView> v = Open(kEditorResizable);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->vtbl->canResize(v.get()), kVst3ResultOk);
  EXPECT_EQ(v->vtbl->checkSizeConstraint(v.get(), nullptr), kVst3InvalidArgument);

  // The view asks with width and height and rebuilds the rectangle from the unchanged left and
  // top: {5, 6, 105, 56} asks for 100 x 50, and the answer 200 x 100 gives right 5 + 200 = 205 and
  // bottom 6 + 100 = 106. An answer whose right edge would be kMax - 10 + 20 does not fit, so the
  // rectangle stays as it was. Unlike onSize, a negative size is passed on for the editor to
  // correct.
  const struct {
    const char* name;
    Vst3ViewRect in;
    EditorProbeReply answer;
    tresult result;
    Vst3ViewRect out;
  } cases[] = {
      {"fitted", {5, 6, 105, 56}, Size(200, 100), kVst3ResultOk, {5, 6, 205, 106}},
      {"negative size passes", {0, 0, -10, -20}, Size(50, 40), kVst3ResultOk, {0, 0, 50, 40}},
      {"empty answer", {0, 0, 100, 100}, Size(0, 40), kVst3ResultFalse, {0, 0, 100, 100}},
      {"answer beyond 32 bits", {kMax - 10, 0, kMax, 10}, Size(20, 10), kVst3ResultFalse, {kMax - 10, 0, kMax, 10}},
      {"difference beyond 32 bits", {kMin, 0, kMax, 10}, Size(20, 10), kVst3InvalidArgument, {kMin, 0, kMax, 10}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Clears the script and the log only; the editor made by Open stays resizable.
    EditorScript::Reset();
    EditorScript::Reply("ConstrainSize", k.answer);
    Vst3ViewRect rect = k.in;
    EXPECT_EQ(v->vtbl->checkSizeConstraint(v.get(), &rect), k.result);
    EXPECT_EQ(rect, k.out);
    auto asked = EditorScript::Of("ConstrainSize");
    // A difference that does not fit is refused before the editor is asked; in the other cases it
    // is asked exactly once.
    if (k.result == kVst3InvalidArgument) {
      EXPECT_TRUE(asked.empty());
    } else {
      ASSERT_EQ(asked.size(), 1u);
      // Widened before the subtraction, so the expected value cannot overflow either.
      EXPECT_EQ(asked[0].ints[0], int64_t{k.in.right} - k.in.left);
      EXPECT_EQ(asked[0].ints[1], int64_t{k.in.bottom} - k.in.top);
    }
  }
}

TEST_F(PlugView, ContentScaleFactorMustBePositiveAndFinite) {
  Ref<Vst3IPlugView> v = Open(kEditorScalable);
  ASSERT_TRUE(v);
  auto scale = Ref<Vst3IPlugView>::Retain(v.get()).Query<Vst3IPlugViewContentScaleSupport>(
      Vst3IID_IPlugViewContentScaleSupport);
  ASSERT_TRUE(scale);
  auto set = [&](float f) { return scale->vtbl->setContentScaleFactor(scale.get(), f); };
  // NaN is false in every ordered comparison, so a check for f <= 0 alone would let it through,
  // and infinity passes any check for a positive value.
  for (float f : {0.0f, -0.0f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(f);
    EXPECT_EQ(set(f), kVst3InvalidArgument);
  }
  EXPECT_TRUE(EditorScript::Of("SetScaleFactor").empty());
  EXPECT_EQ(set(1.5f), kVst3ResultOk);
  ASSERT_EQ(EditorScript::Of("SetScaleFactor").size(), 1u);
  // 1.5 is exact in binary floating point, so an exact comparison holds even if the value is
  // widened on its way.
  EXPECT_EQ(EditorScript::Of("SetScaleFactor")[0].value, 1.5);
  EditorScript::Reply("SetScaleFactor", Failing());
  EXPECT_EQ(set(2.0f), kVst3ResultFalse);
}

// ---- input -------------------------------------------------------------------------

TEST_F(PlugView, InputAndFocusReachAnInputEditorOnlyWhileAttached) {
  Ref<Vst3IPlugView> v = Open(kEditorInput);
  ASSERT_TRUE(v);
  Vst3IPlugView* p = v.get();
  // p is captured by reference, so pointing it at another view later redirects these calls. A
  // braced list is evaluated from left to right, which fixes the order of the calls expected
  // below.
  auto all = [&] {
    return std::vector<tresult>{p->vtbl->onWheel(p, 1.5f), p->vtbl->onKeyDown(p, 'a', 65, 3),
                                p->vtbl->onKeyUp(p, 'a', 65, 3), p->vtbl->onFocus(p, 1)};
  };
  const std::vector<tresult> refused(4, kVst3ResultFalse);
  EditorScript::Reset();
  EXPECT_EQ(all(), refused);
  EXPECT_TRUE(EditorScript::Calls().empty());

  ASSERT_EQ(Attach(v), kVst3ResultOk);
  EditorScript::Reset();
  EXPECT_EQ(all(), std::vector<tresult>(4, kVst3ResultOk));
  // Input calls reach the editor without a host-call report of their own, and key down and key up
  // share one method.
  EXPECT_EQ(EditorScript::Methods(), (std::vector<std::string>{"OnWheel", "OnKey", "OnKey", "OnFocus"}));
  EXPECT_EQ(EditorScript::Of("OnWheel")[0].value, 1.5);
  // The last number tells the direction: 1 for key down, 0 for key up.
  EXPECT_EQ(EditorScript::Of("OnKey")[0].ints, (std::array<int64_t, 4>{'a', 65, 3, 1}));
  EXPECT_EQ(EditorScript::Of("OnKey")[1].ints, (std::array<int64_t, 4>{'a', 65, 3, 0}));
  EXPECT_EQ(EditorScript::Of("OnFocus")[0].ints[0], 1);

  // A UTF-16 unit above 0x7FFF and a focus state other than 1 arrive as they are meant.
  EditorScript::Reset();
  // Read as a signed 16-bit value, 0xE000 would arrive as -8192. The key code, in contrast, is
  // signed and keeps its -1.
  EXPECT_EQ(p->vtbl->onKeyDown(p, 0xE000, -1, 0), kVst3ResultOk);
  // The editor sees focus as 0 or 1, so a state of 2 arrives as 1.
  EXPECT_EQ(p->vtbl->onFocus(p, 2), kVst3ResultOk);
  EXPECT_EQ(p->vtbl->onFocus(p, 0), kVst3ResultOk);
  EXPECT_EQ(EditorScript::Of("OnKey")[0].ints[0], 0xE000);
  EXPECT_EQ(EditorScript::Of("OnKey")[0].ints[1], -1);
  EXPECT_EQ(EditorScript::Of("OnFocus")[0].ints[0], 1);
  EXPECT_EQ(EditorScript::Of("OnFocus")[1].ints[0], 0);

  // Not handled.
  EditorScript::Reply("OnWheel", Failing());
  EditorScript::Reply("OnKey", Failing());
  // While attached, the result is the editor's own answer, so the host can learn that the input
  // was not used.
  EXPECT_EQ(p->vtbl->onWheel(p, 1), kVst3ResultFalse);
  EXPECT_EQ(p->vtbl->onKeyDown(p, 'a', 65, 0), kVst3ResultFalse);

  ASSERT_EQ(Remove(v), kVst3ResultOk);
  // Also drops the failing replies, so the refusals below come from the detached state and not
  // from the script.
  EditorScript::Reset();
  EXPECT_EQ(all(), refused);
  EXPECT_TRUE(EditorScript::Calls().empty());

  // An attached editor without the input face.
  Ref<Vst3IPlugView> plain = Open();
  ASSERT_TRUE(plain);
  ASSERT_EQ(Attach(plain), kVst3ResultOk);
  // Redirects the calls in all() to the view without the input face, which refuses them even while
  // attached.
  p = plain.get();
  EXPECT_EQ(all(), refused);
  EXPECT_EQ(Remove(plain), kVst3ResultOk);
}

// ---- host-call reports ---------------------------------------------------------------

TEST_F(PlugView, ReportsItsHostCalls) {
  Ref<Vst3IPlugView> v = Open();
  ASSERT_TRUE(v);
  ASSERT_EQ(Attach(v), kVst3ResultOk);
  ASSERT_EQ(Remove(v), kVst3ResultOk);
  std::vector<std::string> reports;
  // Host-call reports carry a fixed text, which separates them from the calls the editor itself
  // receives. Nothing is reset after Open, so createView is still in the log.
  for (const auto& c : EditorScript::Calls()) {
    if (c.text == testplugin::kHostCallText) reports.push_back(c.method);
  }
  EXPECT_EQ(reports,
            (std::vector<std::string>{"IEditController.createView", "IPlugView.attached", "IPlugView.removed"}));
  // The report comes before the editor's own Attach, so it is already logged when the editor's
  // code runs.
  EXPECT_GT(IndexOf(EditorScript::Methods(), "Attach"), IndexOf(EditorScript::Methods(), "IPlugView.attached"));
}


}  // namespace
}  // namespace marlin::testhost
