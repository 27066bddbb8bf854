// The plug view's timers on the host's run loop, its last release, and what the
// editor asks of the host: resizes and the project's dirty mark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_tests/view_fixture.hpp"

namespace marlin::testhost {
namespace {

// ---- timers -----------------------------------------------------------------------

TEST_F(PlugView, TimerPeriodsAreWholeMillisecondsRoundedUp) {
  Ref<Vst3IPlugView> v = Open();
  ASSERT_TRUE(v);
  ASSERT_EQ(Attach(v), kVst3ResultOk);
  // The period is divided by 1,000,000 and any remainder adds one: 999,999 ns gives 1 ms,
  // 1,000,001 ns gives 2 ms. The last row is 2^62 ns, or 4,611,686,018,427.39 ms, so it also
  // checks that the rounding step does not overflow 64 bits.
  const struct {
    int64_t ns;
    uint64_t ms;
  } cases[] = {{1, 1},           {999'999, 1}, {1'000'000, 1}, {1'000'001, 2},
               {30'000'000, 30}, {int64_t{1} << 62, 4'611'686'018'428}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.ns);
    frame->ClearLog();
    // The resize is just a trigger: the scripted editor answers its Resize call by starting a
    // timer, which gets the request made from inside the editor as a real one would.
    EditorScript::Reply("Resize", StartingTimer(k.ns));
    EXPECT_EQ(OnSize(v, {0, 0, 300, 200}), kVst3ResultOk);
    EXPECT_EQ(EditorScript::LastResult("StartTimer"), "");
    auto registered = FrameCallsOf(*frame, "registerTimer");
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].interval, k.ms);
  }
  // No timer is stopped between the cases, so the six of them pile up here.
  EXPECT_EQ(frame->Timers().size(), std::size(cases));

  EditorProbeReply noTick = StartingTimer(30'000'000);
  noTick.nullTick = true;
  // These requests have to be turned down before they reach the host: a zero period, a negative
  // one, and a valid 30 ms period without a tick callback. The resize that carried them still
  // succeeds.
  for (const auto& reply : {StartingTimer(0), StartingTimer(-1), noTick}) {
    frame->ClearLog();
    EditorScript::Reply("Resize", reply);
    EXPECT_EQ(OnSize(v, {0, 0, 300, 200}), kVst3ResultOk);
    EXPECT_EQ(EditorScript::LastResult("StartTimer"), "invalid argument");
    EXPECT_TRUE(FrameCallsOf(*frame, "registerTimer").empty());
  }
  // The editor stopped nothing itself, so taking all six timers off the run loop is the view's
  // job.
  EXPECT_EQ(Remove(v), kVst3ResultOk);
  EXPECT_TRUE(frame->Timers().empty());
}

TEST_F(PlugView, TimersTickWhileAttachedAndStopBeforeTheEditorIsRemoved) {
  Ref<Vst3IPlugView> v = Open();
  ASSERT_TRUE(v);
  EditorScript::Reply("Attach", StartingTimer(30'000'000));
  ASSERT_EQ(Attach(v), kVst3ResultOk);
  ASSERT_EQ(frame->Timers().size(), 1u);
  frame->FireTimers();
  frame->FireTimers();
  auto ticks = EditorScript::Of("Tick");
  ASSERT_EQ(ticks.size(), 2u);
  // The first integer recorded with a tick is 1 here, the same number the editor uses below to
  // stop this timer.
  EXPECT_EQ(ticks[1].ints[0], 1);

  // 99 is a count the frame cannot have here, so the check below also fails when the editor's
  // Remove is not called.
  size_t timersAtRemove = 99;
  EditorScript::OnCall("Remove", [&](const EditorCall&) { timersAtRemove = frame->Timers().size(); });
  // The editor stops its timer itself too: after the view did, that does nothing.
  EditorProbeReply remove;
  remove.stopTimer = 1;
  EditorScript::Reply("Remove", remove);
  frame->ClearLog();
  ASSERT_EQ(Remove(v), kVst3ResultOk);
  EXPECT_EQ(timersAtRemove, 0u);
  // One unregistration for two stops: the view's own came first, and the editor's later request
  // did not reach the host again.
  EXPECT_EQ(Count(frame->Methods(), "unregisterTimer"), 1);
  EXPECT_EQ(EditorScript::Of("StopTimer").size(), 1u);

  // The frame has nothing left to fire, so the count stays at the two ticks from before.
  frame->FireTimers();
  EXPECT_EQ(EditorScript::Of("Tick").size(), 2u);
  // The run loop reference each timer held is given back.
  EXPECT_EQ(frame->RefCount(), 2u);
}

TEST_F(PlugView, TimerStoppedInsideItsOwnTickEndsCleanly) {
  Ref<Vst3IPlugView> v = Open();
  ASSERT_TRUE(v);
  EditorScript::Reply("Attach", StartingTimer(30'000'000));
  ASSERT_EQ(Attach(v), kVst3ResultOk);
  EditorProbeReply tick;
  tick.stopTimer = kStopTickingTimer;
  EditorScript::Reply("Tick", tick);

  // A run loop that holds no reference of its own during the callback: the timer
  // object must outlive the tick that stops it (the address sanitizer watches).
  ASSERT_EQ(frame->Timers().size(), 1u);
  // This is a bare pointer without a reference. Once the tick returns, the timer object may be
  // gone, so the handler must not be used after the onTimer call.
  Vst3ITimerHandler* handler = frame->Timers()[0];
  // Right after the stop, still inside the tick, only the tick's own reference is left.
  uint32_t refsAfterStop = 0;
  EditorScript::OnCall("StopTimer", [&](const EditorCall&) { refsAfterStop = RefCount(handler); });
  frame->ClearLog();
  // The callback is called directly through the table, not with FireTimers, so that the test
  // controls which references exist during the tick.
  handler->vtbl->onTimer(handler);
  EXPECT_EQ(refsAfterStop, 1u);
  EXPECT_EQ(EditorScript::Of("Tick").size(), 1u);
  EXPECT_EQ(EditorScript::Of("StopTimer").size(), 1u);
  EXPECT_TRUE(frame->Timers().empty());
  // The order matters: the timer comes off the run loop first, and then the reference to the run
  // loop is released.
  EXPECT_EQ(frame->Methods(), (std::vector<std::string>{"unregisterTimer", "release"}));

  frame->FireTimers();
  EXPECT_EQ(EditorScript::Of("Tick").size(), 1u);
  EXPECT_EQ(Remove(v), kVst3ResultOk);
  // The log has not been cleared since before the tick, so one unregistration in total means that
  // Remove did not stop the timer again.
  EXPECT_EQ(Count(frame->Methods(), "unregisterTimer"), 1);
}

TEST_F(PlugView, TickMayStartAnotherTimer) {
  Ref<Vst3IPlugView> v = Open();
  ASSERT_TRUE(v);
  EditorScript::Reply("Attach", StartingTimer(30'000'000));
  ASSERT_EQ(Attach(v), kVst3ResultOk);
  EditorScript::Reply("Tick", StartingTimer(5'000'000));
  frame->FireTimers();
  EXPECT_EQ(EditorScript::LastResult("StartTimer"), "");
  EXPECT_EQ(frame->Timers().size(), 2u);
  // Without this empty reply the next round would start further timers and upset the counts below.
  EditorScript::Reply("Tick", {});
  frame->FireTimers();
  auto ticks = EditorScript::Of("Tick");
  // One tick comes from the first round and two from the second, so the timer added during the
  // first round did not fire within it.
  ASSERT_EQ(ticks.size(), 3u);
  EXPECT_EQ(ticks[2].ints[0], 2);
  EXPECT_EQ(Remove(v), kVst3ResultOk);
  EXPECT_TRUE(frame->Timers().empty());
}

TEST_F(PlugView, WithoutARunLoopStartTimerIsNotImplemented) {
  auto bare = MakeHost<HostPlugFrame>(false);
  auto refusing = MakeHost<HostPlugFrame>();
  refusing->SetRegisterTimerResult(kVst3ResultFalse);
  const struct {
    const char* name;
    Vst3IPlugFrame* frame;
  } cases[] = {{"no frame", nullptr}, {"frame without run loop", bare->Frame()},
               {"run loop refusing", refusing->Frame()}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // A fresh script for each case, so that LastResult cannot return the answer of the case
    // before.
    EditorScript::Reset();
    // Create leaves the frame for the test to choose, which this table needs, null included.
    Ref<Vst3IPlugView> v = Create();
    ASSERT_TRUE(v);
    v->vtbl->setFrame(v.get(), k.frame);
    EditorScript::Reply("Attach", StartingTimer(30'000'000));
    // The editor decides what follows; this one attaches without its timer.
    EXPECT_EQ(Attach(v), kVst3ResultOk);
    EXPECT_EQ(EditorScript::LastResult("StartTimer"), "not implemented");
    EXPECT_EQ(Remove(v), kVst3ResultOk);
  }
  EXPECT_TRUE(refusing->Timers().empty());
  EXPECT_EQ(refusing->RefCount(), 1u);  // the run loop reference was given back
  EXPECT_EQ(bare->RefCount(), 1u);

  // Nor before the attachment.
  Ref<Vst3IPlugView> v = Open();
  // This view has a frame with a working run loop, so the refusal below comes from the missing
  // attachment alone.
  ASSERT_TRUE(v);
  EditorScript::Reply("Resize", StartingTimer(30'000'000));
  EXPECT_EQ(OnSize(v, {0, 0, 10, 10}), kVst3ResultOk);
  EXPECT_EQ(EditorScript::LastResult("StartTimer"), "not implemented");
  EXPECT_TRUE(frame->Timers().empty());
}

TEST_F(PlugView, FailingTickIsContainedAndTheTimerGoesOn) {
  Ref<Vst3IPlugView> v = Open();
  ASSERT_TRUE(v);
  EditorScript::Reply("Attach", StartingTimer(30'000'000));
  ASSERT_EQ(Attach(v), kVst3ResultOk);
  EditorScript::Reply("Tick", Raising());
  StderrCapture capture;
  frame->FireTimers();
  // Searching backwards from position 0 and expecting 0 is a starts-with test, so further output
  // after this line is allowed.
  EXPECT_EQ(capture.Finish().rfind("marlin: panic in CorePlugViewTimerTick: test editor fails in Tick\n", 0), 0u);
  EditorScript::Reply("Tick", {});
  frame->FireTimers();
  // The failing tick was recorded too, hence two: one that raised and one after it that ran
  // normally.
  EXPECT_EQ(EditorScript::Of("Tick").size(), 2u);
  EXPECT_EQ(Remove(v), kVst3ResultOk);
}

// ---- the last release ------------------------------------------------------------------

TEST_F(PlugView, LastReleaseWhileAttachedRemovesTheEditorAndStopsItsTimersFirst) {
  Ref<Vst3IPlugView> v = Open();
  ASSERT_TRUE(v);
  EditorScript::Reply("Attach", StartingTimer(30'000'000));
  ASSERT_EQ(Attach(v), kVst3ResultOk);
  EditorScript::Reply("Resize", StartingTimer(10'000'000));
  ASSERT_EQ(OnSize(v, {0, 0, 300, 200}), kVst3ResultOk);
  ASSERT_EQ(frame->Timers().size(), 2u);

  struct seen {
    size_t timers;
    uint32_t frameRefs;
    uint32_t componentRefs;
  };
  std::vector<seen> atRemove, atDestroyed;
  // Counts are copied at the moment of the editor's call. Read after the release they would show
  // just the end state, not the order in which things were let go.
  auto look = [&](std::vector<seen>& into) {
    into.push_back({frame->Timers().size(), frame->RefCount(), ComponentRefs()});
  };
  // Drops the calls made so far, so that the method list below holds the teardown and nothing
  // else.
  EditorScript::Reset();
  EditorScript::OnCall("Remove", [&](const EditorCall&) { look(atRemove); });
  EditorScript::OnCall("Destroyed", [&](const EditorCall&) { look(atDestroyed); });
  frame->ClearLog();

  // A result of 0 shows that this was the last reference, so the whole teardown has run by the
  // time the call returns.
  EXPECT_EQ(v.reset(), 0u);
  // No removed from the host, so no report of one; the editor is removed and freed.
  EXPECT_EQ(EditorScript::Methods(), (std::vector<std::string>{"Remove", "Destroyed"}));
  ASSERT_EQ(atRemove.size(), 1u);
  ASSERT_EQ(atDestroyed.size(), 1u);
  // Timers stopped before Remove; frame and instance still held while the editor goes.
  EXPECT_EQ(atRemove[0].timers, 0u);
  EXPECT_EQ(atRemove[0].frameRefs, 2u);
  // Four here and three at the end: the difference is the view's own reference to the instance.
  EXPECT_EQ(atRemove[0].componentRefs, 4u);
  EXPECT_EQ(atDestroyed[0].frameRefs, 2u);
  EXPECT_EQ(atDestroyed[0].componentRefs, 4u);
  // Then each released exactly once.
  EXPECT_EQ(Count(frame->Methods(), "unregisterTimer"), 2);
  EXPECT_EQ(frame->RefCount(), 1u);
  EXPECT_EQ(ComponentRefs(), 3u);
}

// ---- editor to host ------------------------------------------------------------------

TEST_F(PlugView, ResizeRequestsGoThroughTheFrame) {
  // The view starts at (10, 20) with 300 x 200. A request for 400 x 300 keeps the top left corner,
  // so the host is asked for right 10 + 400 = 410 and bottom 20 + 300 = 320. An empty error means
  // the request succeeded.
  const struct {
    const char* name;
    bool withFrame;
    tresult hostAnswer;
    bool hostCallsOnSize;
    EditorProbeReply request;
    std::string error;
    Vst3ViewRect asked;  // what resizeView got
    Vst3ViewRect after;  // getSize afterwards
  } cases[] = {
      {"accepted", true, kVst3ResultOk, true, RequestingResize(400, 300), "", {10, 20, 410, 320}, {10, 20, 410, 320}},
      {"accepted, not yet resized", true, kVst3ResultOk, false, RequestingResize(400, 300), "", {10, 20, 410, 320},
       {10, 20, 310, 220}},
      {"refused", true, kVst3ResultFalse, false, RequestingResize(400, 300), "host resizeView returned 1",
       {10, 20, 410, 320}, {10, 20, 310, 220}},
      {"invalid to the host", true, kVst3InvalidArgument, false, RequestingResize(400, 300),
       "host resizeView returned 2", {10, 20, 410, 320}, {10, 20, 310, 220}},
      {"no frame", false, kVst3ResultOk, true, RequestingResize(400, 300), "host resizeView returned 1", {},
       {10, 20, 310, 220}},
      {"empty size", true, kVst3ResultOk, true, RequestingResize(0, 300), "invalid argument", {}, {10, 20, 310, 220}},
      {"beyond 32 bits", true, kVst3ResultOk, true, RequestingResize(kMax, 300), "invalid argument", {},
       {10, 20, 310, 220}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EditorScript::Reset();
    auto host = MakeHost<HostPlugFrame>();
    host->SetResizeResult(k.hostAnswer);
    host->SetResizeCallsOnSize(k.hostCallsOnSize);
    EditorScript::Reply("CreateEditor", Faces(kEditorScalable));
    Ref<Vst3IPlugView> v = Create();
    ASSERT_TRUE(v);
    if (k.withFrame) v->vtbl->setFrame(v.get(), host->Frame());
    ASSERT_EQ(OnSize(v, {10, 20, 310, 220}), kVst3ResultOk);
    // A new content scale is the usual reason for an editor to ask.
    EditorScript::Reply("SetScaleFactor", k.request);
    auto scale = Ref<Vst3IPlugView>::Retain(v.get()).Query<Vst3IPlugViewContentScaleSupport>(
        Vst3IID_IPlugViewContentScaleSupport);
    ASSERT_TRUE(scale);
    // The scale call succeeds in every case, because a failed resize request is reported to the
    // editor and not to the host.
    EXPECT_EQ(scale->vtbl->setContentScaleFactor(scale.get(), 2), kVst3ResultOk);
    EXPECT_EQ(EditorScript::LastResult("RequestResize"), k.error);
    auto asked = FrameCallsOf(*host, "resizeView");
    // Nothing reaches the frame when the size is rejected up front or when there is no frame. The
    // latter gives the editor the same error as a host that answers 1.
    if (k.error == "invalid argument" || !k.withFrame) {
      EXPECT_TRUE(asked.empty());
    } else {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].object, v.get());
      EXPECT_EQ(asked[0].rect, k.asked);
    }
    // Acceptance alone does not change the stored rectangle; it moves when the host calls onSize.
    // That is why the second row still reports 300 x 200.
    EXPECT_EQ(GetSize(v), k.after);
    // This is another reference to the same view. It has to go as well, or the view would live on
    // and keep its frame referenced.
    scale.reset();
    v.reset();
    EXPECT_EQ(host->RefCount(), 1u);
  }
}

TEST_F(PlugView, HostMayReleaseTheViewInsideResizeView) {
  Ref<Vst3IPlugView> v = Open();
  ASSERT_TRUE(v);
  EditorScript::Reply("Attach", StartingTimer(30'000'000));
  ASSERT_EQ(Attach(v), kVst3ResultOk);
  // From a tick, the editor asks for a new size; the host closes the editor
  // meanwhile and drops its last reference from inside resizeView.
  EditorScript::Reset();
  EditorScript::Reply("Tick", RequestingResize(500, 400));
  // The release happens deep in the stack: tick, resize request, resizeView, then this hook. The
  // view and editor must survive until those calls have unwound.
  frame->SetDuringResize([&](Vst3IPlugView*) { v.reset(); });
  frame->FireTimers();
  EXPECT_FALSE(v);
  // The host resizes first, then the release removes the editor. The pending request still
  // finishes and is logged before the editor is destroyed.
  EXPECT_EQ(EditorScript::Methods(),
            (std::vector<std::string>{"Tick", "Resize", "Remove", "RequestResize", "Destroyed"}));
  EXPECT_EQ(EditorScript::LastResult("RequestResize"), "");
  EXPECT_TRUE(frame->Timers().empty());
  EXPECT_EQ(frame->RefCount(), 1u);
  EXPECT_EQ(ComponentRefs(), 3u);
}

TEST_F(PlugView, MarkDirtyGoesThroughTheHandlersSecondInterface) {
  const struct {
    const char* name;
    bool handler;
    bool handler2;
    tresult answer;
    std::string error;
  } cases[] = {
      {"no handler", false, false, kVst3ResultOk, "not implemented"},
      {"no IComponentHandler2", true, false, kVst3ResultOk, "not implemented"},
      {"set dirty", true, true, kVst3ResultOk, ""},
      {"host refuses", true, true, kVst3ResultFalse, "not implemented"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EditorScript::Reset();
    auto handler = MakeHost<HostComponentHandler>(k.handler2);
    handler->SetDirtyResult(k.answer);
    Vst3IEditController* ec = inst.controller.get();
    // The handler is set on the controller, not on the view, and before the view is opened.
    ec->vtbl->setComponentHandler(ec, k.handler ? handler->Handler() : nullptr);
    Ref<Vst3IPlugView> v = Open();
    ASSERT_TRUE(v);
    EditorProbeReply dirty;
    dirty.markDirty = true;
    EditorScript::Reply("Resize", dirty);
    handler->ClearLog();
    ASSERT_EQ(OnSize(v, {0, 0, 10, 10}), kVst3ResultOk);
    EXPECT_EQ(EditorScript::LastResult("MarkDirty"), k.error);
    auto notes = handler->Notifications();
    // Testing handler2 alone is enough, since the row without a handler has it false too. A
    // refusing host still receives the call, and the refusal shows in the error.
    if (k.handler2) {
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_EQ(notes[0].method, "setDirty");
      EXPECT_EQ(notes[0].flags, 1);
    } else {
      EXPECT_TRUE(notes.empty());
    }
    v.reset();
    // The controller belongs to the fixture and outlives this loop, so it must let go of the
    // handler before the count can fall to 1 and the handler goes out of scope.
    ec->vtbl->setComponentHandler(ec, nullptr);
    EXPECT_EQ(handler->RefCount(), 1u);
  }
}

}  // namespace
}  // namespace marlin::testhost
