// Quiverline's editor as a Linux host sees it, on a real X server: the view created
// through the ABI, embedded into the host's window, ticked by the host's run loop,
// scaled, and driven with real pointer input (XTest). What the host gets back are
// edits at its component handler, parameter values, and the pixels on screen.
#include <dirent.h>
#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/xserver.hpp"
#include "host/host.hpp"
#include "host_tests/quiverline_instance.hpp"

namespace marlin::testhost {
namespace {

using quiverline::testing::XServer;

// Opens the plug-in's view inside a parent window on an X server and checks it from the host's
// side. A typical test calls Open, changes something through the pointer, a parameter or the
// scale, calls FireTimers to give the view a tick, then compares logged edits, sizes or screen
// pixels. The ticks are explicit calls, so no test waits for real time. The component handler and
// frame record what the view asks of the host, and Close undoes Open.
constexpr int32_t kWidth = 277;
// Size at scale 1; the scaled sizes in the tests derive from it, such as 554 by 186 at scale 2.
constexpr int32_t kHeight = 93;

class QuiverlineEditor : public QuiverlineHost {
 protected:
  // The component handler is installed before a view exists, so that edits from the first one are
  // already logged.
  void SetUp() override {
    QuiverlineHost::SetUp();
    Vst3IEditController* ec = inst.controller.get();
    ASSERT_EQ(ec->vtbl->setComponentHandler(ec, handler->Handler()), kVst3ResultOk);
    parent = x.createParent(1200, 800);
  }
  // The view goes before the parent window that contains its child. Close does nothing if the test
  // already closed it.
  void TearDown() override {
    Close();
    x.destroy(parent);
  }

  // createView, setFrame, isPlatformTypeSupported and attached, as hosts call them.
  void Open() {
    Vst3IEditController* ec = inst.controller.get();
    view = Ref<Vst3IPlugView>::Adopt(ec->vtbl->createView(ec, "editor"));
    ASSERT_TRUE(view);
    ASSERT_EQ(view->vtbl->setFrame(view.get(), frame->Frame()), kVst3ResultOk);
    ASSERT_EQ(view->vtbl->isPlatformTypeSupported(view.get(), "X11EmbedWindowID"), kVst3ResultOk);
    // The window id itself travels in the pointer argument; it is not the address of a variable.
    ASSERT_EQ(view->vtbl->attached(view.get(), reinterpret_cast<void*>(uintptr_t{parent}), "X11EmbedWindowID"),
              kVst3ResultOk);
  }
  // removed, setFrame(null) and the final release.
  void Close() {
    if (!view) return;
    view->vtbl->removed(view.get());
    view->vtbl->setFrame(view.get(), nullptr);
    view.reset();
  }
  tresult Scale(float factor) {
    auto scale = view.Query<Vst3IPlugViewContentScaleSupport>(Vst3IID_IPlugViewContentScaleSupport);
    if (!scale) return kVst3NoInterface;
    return scale->vtbl->setContentScaleFactor(scale.get(), factor);
  }
  Vst3ViewRect Size() {
    Vst3ViewRect r{};
    EXPECT_EQ(view->vtbl->getSize(view.get(), &r), kVst3ResultOk);
    return r;
  }

  // Returns 0 unless the parent has exactly one child, so 0 stands for a closed view as well as
  // for an unexpected second window.
  xcb_window_t Child() {
    auto children = x.children(parent);
    return children.size() == 1 ? children[0] : 0;
  }
  std::vector<uint32_t> Screen() {
    Vst3ViewRect r = Size();
    return x.pixels(Child(), static_cast<uint16_t>(r.right - r.left), static_cast<uint16_t>(r.bottom - r.top));
  }

  // Real pointer input: the server delivers it to the window under the pointer.
  void Pointer(int16_t px, int16_t py) {
    xcb_test_fake_input(x.conn(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x.screen()->root, px, py, 0);
    x.sync();
  }
  // Carries no position of its own: the button acts wherever the last Pointer call left the
  // pointer.
  void Button(uint8_t type, uint8_t button) {
    xcb_test_fake_input(x.conn(), type, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x.sync();
  }

  // Gives method and id without the value, as in "performEdit 0", so tests compare values
  // separately.
  std::vector<std::string> Edits() {
    std::vector<std::string> out;
    for (const auto& n : handler->Notifications()) out.push_back(n.method + " " + std::to_string(n.id));
    return out;
  }
  int TimerCount() { return static_cast<int>(frame->Timers().size()); }
  // Later calls overwrite earlier ones, so the last request wins; with none logged the rectangle
  // is all zeros.
  Vst3ViewRect LastResize() {
    Vst3ViewRect r{};
    for (const auto& c : frame->Calls()) {
      if (c.method == "resizeView") r = c.rect;
    }
    return r;
  }

  // Members are destroyed in reverse order, so the view goes first and the X connection last.
  XServer x;
  xcb_window_t parent = 0;
  HostPtr<HostComponentHandler> handler = MakeHost<HostComponentHandler>();
  HostPtr<HostPlugFrame> frame = MakeHost<HostPlugFrame>();
  Ref<Vst3IPlugView> view;
};

TEST_F(QuiverlineEditor, EmbedsAScalableChildWindowWithATimer) {
  Open();
  EXPECT_EQ(Size().right, kWidth);
  EXPECT_EQ(Size().bottom, kHeight);
  xcb_window_t child = Child();
  ASSERT_NE(child, 0u);
  auto title = x.property(child, XCB_ATOM_WM_NAME);
  EXPECT_EQ(std::string(title.data.begin(), title.data.end()), "Quiverline Editor");
  ASSERT_EQ(TimerCount(), 1);
  uint64_t interval = 0;
  for (const auto& c : frame->Calls()) {
    if (c.method == "registerTimer") interval = c.interval;
  }
  EXPECT_EQ(interval, 30u);
  EXPECT_EQ(view->vtbl->canResize(view.get()), kVst3ResultFalse);

  // Closed here rather than in TearDown so that the timer's and the window's removal can be
  // checked.
  Close();
  EXPECT_EQ(TimerCount(), 0);
  EXPECT_EQ(Child(), 0u);
}

TEST_F(QuiverlineEditor, DragsADialWithThePointer) {
  ASSERT_EQ(SetParam(0, 0.5), kVst3ResultOk);
  Open();
  frame->FireTimers();
  // Drops whatever opening and the parameter change logged, leaving only the drag's edits.
  handler->ClearLog();

  Pointer(50, 60);  // on Semitones' dial
  Button(XCB_BUTTON_PRESS, 1);
  frame->FireTimers();
  // From 0.5, 40 pixels at 400 for the full range add 0.1, giving the 0.6 expected below.
  Pointer(50, 20);  // 40 pixels up: a tenth of the range
  frame->FireTimers();
  Button(XCB_BUTTON_RELEASE, 1);
  frame->FireTimers();

  EXPECT_EQ(Edits(), (std::vector<std::string>{"beginEdit 0", "performEdit 0", "endEdit 0"}));
  EXPECT_NEAR(Param(0), 0.6, 1e-6);
  EXPECT_EQ(handler->Notifications()[1].value, Param(0));

  // Motion without a button reaches nobody; a press outside the dials edits nothing.
  Pointer(60, 10);
  // Row 10 lies above the dials, which start at row 31, so this press must not begin an edit even
  // though the pointer then moves down.
  Button(XCB_BUTTON_PRESS, 1);
  Pointer(60, 70);
  Button(XCB_BUTTON_RELEASE, 1);
  frame->FireTimers();
  EXPECT_EQ(Edits().size(), 3u);
}

TEST_F(QuiverlineEditor, IsCrispAtEveryScale) {
  Open();
  frame->FireTimers();
  const std::vector<uint32_t> one = Screen();
  ASSERT_EQ(one.size(), size_t{kWidth} * kHeight);

  ASSERT_EQ(Scale(2), kVst3ResultOk);
  EXPECT_EQ(LastResize().right, 554);
  EXPECT_EQ(LastResize().bottom, 186);
  EXPECT_EQ(Size().right, 554);
  EXPECT_EQ(Size().bottom, 186);
  const std::vector<uint32_t> two = Screen();
  ASSERT_EQ(two.size(), 554u * 186);
  for (int32_t y = 0; y < 186; ++y) {
    for (int32_t px = 0; px < 554; ++px) {
      // Each pixel becomes a 2 by 2 square: (5, 3) must equal (2, 1) of the unscaled picture.
      ASSERT_EQ(two[static_cast<size_t>(y) * 554 + px], one[(y / 2) * kWidth + px / 2]) << px << "," << y;
    }
  }

  ASSERT_EQ(Scale(1.5f), kVst3ResultOk);
  // 277 and 93 times 1.5 are 415.5 and 139.5, both rounded up.
  EXPECT_EQ(Size().right, 416);
  EXPECT_EQ(Size().bottom, 140);
  const std::vector<uint32_t> half = Screen();
  ASSERT_EQ(half.size(), 416u * 140);
  for (int32_t y = 0; y < 140; ++y) {
    for (int32_t px = 0; px < 416; ++px) {
      // Nearest source pixel by integer division: the last column, 415, maps to 415 * 277 / 416 =
      // 276, the last one of the original.
      ASSERT_EQ(half[static_cast<size_t>(y) * 416 + px], one[(y * 93 / 140) * kWidth + px * 277 / 416])
          << px << "," << y;
    }
  }
  EXPECT_EQ(Scale(8.5f), kVst3ResultFalse);
}

TEST_F(QuiverlineEditor, ShowsAutomationWithinOneTick) {
  Open();
  frame->FireTimers();
  const std::vector<uint32_t> before = Screen();
  ASSERT_EQ(SetParam(1, 0.5), kVst3ResultOk);
  frame->FireTimers();
  const std::vector<uint32_t> after = Screen();
  // Granularity's dial occupies columns 196 to 231 and rows 31 to 66.
  int changed = 0;
  for (int32_t y = 31; y < 67; ++y) {
    for (int32_t px = 196; px < 232; ++px) changed += before[y * kWidth + px] != after[y * kWidth + px];
  }
  EXPECT_GT(changed, 0);
  // Semitones' dial did not move.
  for (int32_t y = 31; y < 67; ++y) {
    for (int32_t px = 32; px < 68; ++px) ASSERT_EQ(before[y * kWidth + px], after[y * kWidth + px]);
  }
}

TEST_F(QuiverlineEditor, ADestroyedChildOrALostConnectionEndsTheAttachment) {
  // Both cases share one fixture, so the second also starts from a host that has been through a
  // lost child.
  for (bool kill : {false, true}) {
    SCOPED_TRACE(kill ? "killed connection" : "destroyed child");
    Open();
    ASSERT_EQ(TimerCount(), 1);
    if (kill) {
      // Ends the client that owns the child window. The view must therefore have a connection of
      // its own, or this would cut off x as well.
      xcb_kill_client(x.conn(), Child());
    } else {
      xcb_destroy_window(x.conn(), Child());
    }
    x.sync();
    frame->FireTimers();
    EXPECT_EQ(TimerCount(), 0);
    EXPECT_EQ(Child(), 0u);
    frame->FireTimers();
    // The host still calls removed on a view whose attachment has already ended, and that must
    // work.
    Close();
    // And the next attachment works.
    Open();
    EXPECT_NE(Child(), 0u);
    Close();
  }
}

// Also counts the dot entries and the descriptor opendir itself uses, so only the difference
// between two calls means anything.
size_t OpenFiles() {
  size_t n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}

TEST_F(QuiverlineEditor, OpeningAndClosingAThousandTimesLeavesNothingBehind) {
  // Taken after SetUp, so the fixture's own X connection is in both counts.
  const size_t files = OpenFiles();
  for (int i = 0; i < 1000; ++i) {
    Open();
    frame->FireTimers();
    Close();
  }
  EXPECT_EQ(OpenFiles(), files);
  EXPECT_TRUE(x.children(parent).empty());
  EXPECT_EQ(frame->RefCount(), 1u) << "every view released the frame";
}

}  // namespace
}  // namespace marlin::testhost
