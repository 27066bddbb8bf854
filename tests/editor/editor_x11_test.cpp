// The X11 editor of a real Quiverline instance on a real X server, driven the way a
// host drives it: attached into a parent window, ticked by a timer the test fires,
// resized and scaled through a context that records every request. Input reaches the
// child as events another client sends, as a window manager or an embedder would.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "editor/instance.hpp"
#include "editor/xserver.hpp"
#include "pkg/vst3/errors.hpp"
#include "plugins/pitch/quiverline/editor/editor_x11_linux.hpp"
#include "support/alloc_counter.hpp"

namespace quiverline {
namespace {

using marlin::errors::Error;
using marlin::framework::editor::EditorSize;
using testing::XServer;

// The size at scale 1, where a panel pixel is a window pixel: 277 by 93.
constexpr EditorSize kLogical{kPanelWidth, kPanelHeight};

// The host's side of the context: a timer the test fires and a resize request that
// answers with onSize the way hosts do.
struct Host {
  std::function<void()> tick;
  std::chrono::nanoseconds interval{};
  int starts = 0;
  int stops = 0;
  std::vector<EditorSize> resizes;
  // Checked before callOnSize: when it is set, the request is refused and the editor's Resize is
  // not called.
  Error resizeError;
  bool callOnSize = true;
  // Runs inside StartTimer before it answers.
  std::function<void()> duringStart;
};

// Joins three parties: the X server, the instance and a scripted host. Nothing happens by itself,
// since the timer's callback is only stored; a test sends events and then calls tick() to have
// them handled.
struct Editor : ::testing::Test {
  XServer x;
  xcb_window_t parent = x.createParent(2400, 800);
  testing::Instance inst;
  Host host;
  std::unique_ptr<granularX11> ed;

  Editor() {
    marlin::framework::editor::EditorContext ctx = inst.context();
    // The callback is stored before duringStart runs, and the function that stops the timer is
    // handed over only on return. A removal inside duringStart therefore happens while the editor
    // has no means yet to stop the timer.
    ctx.startTimer = [this](std::chrono::nanoseconds interval, std::function<void()> tick) {
      ++host.starts;
      host.interval = interval;
      host.tick = std::move(tick);
      if (host.duringStart) host.duringStart();
      return std::pair<marlin::framework::editor::EditorTimerStop, Error>{[this] {
                                                                 ++host.stops;
                                                                 host.tick = nullptr;
                                                               },
                                                               {}};
    };
    // Calls back into the editor before the request returns, so SetScaleFactor has Resize running
    // inside it, as with a host that resizes at once. ed is still empty when this is set up, which
    // is fine because the request comes only later.
    ctx.resize = [this](EditorSize size) -> Error {
      host.resizes.push_back(size);
      if (host.resizeError) return host.resizeError;
      if (host.callOnSize) return ed->Resize(size);
      return {};
    };
    ed = std::make_unique<granularX11>(ctx);
  }
  // The editor goes first, while its parent window still exists. The connection x is a member and
  // outlives this body, so the parent can be destroyed here.
  ~Editor() override {
    ed.reset();
    x.destroy(parent);
  }

  // A failed ASSERT returns from this helper only; the test that called it runs on.
  void attach() {
    Error err = ed->Attach(kX11Platform, parent);
    ASSERT_FALSE(err) << err.Message();
  }
  // One timer callback, as the host's run loop would make it.
  void tick() {
    auto t = host.tick;  // the tick may stop its own timer
    if (t) t();
  }
  xcb_window_t child() { return ed->window ? ed->window->child : 0; }
  void send(const void* event) { x.send(child(), event); }

  // What the panel of the instance's current values looks like.
  std::vector<uint32_t> panelImage() {
    // Separate controls read the current parameters, so the expected image depends on nothing the
    // editor under test has remembered or drawn.
    granularControls fresh(inst.context());
    fresh.readControls(true);
    granularPanel p = fresh.panel();
    std::vector<uint32_t> rgb(kPanelPixels);
    p.paint(rgb.data());
    p.paintCaptions(rgb.data());
    return rgb;
  }
  // Reads as many pixels as the editor believes it has, so the result grows with the scale, while
  // panelImage() stays at the logical size.
  std::vector<uint32_t> screen() { return x.pixels(child(), static_cast<uint16_t>(ed->size.Width),
                                                   static_cast<uint16_t>(ed->size.Height)); }

  // The requests the editor's connection sends while f runs.
  template <typename F>
  int requestsDuring(F&& f) {
    // Each X request takes the next sequence number, so the gap between two marker requests counts
    // what lies between them. If the first marker is 10 and f sends one request, the second is 12,
    // and 12 - 10 - 1 = 1. The connection is fetched before f runs, so f must not close the
    // window.
    xcb_connection_t* c = ed->window->conn;
    auto before = xcb_get_input_focus(c);
    f();
    auto after = xcb_get_input_focus(c);
    // The markers have replies that nobody reads; discarding them keeps them from piling up on the
    // editor's connection.
    xcb_discard_reply(c, before.sequence);
    xcb_discard_reply(c, after.sequence);
    return static_cast<int>(after.sequence - before.sequence) - 1;
  }

  std::vector<std::string> edits() {
    std::vector<std::string> out;
    for (const auto& n : inst.handler->Notifications()) out.push_back(n.method + " " + std::to_string(n.id));
    return out;
  }
};

// Events as another client sends them.
xcb_button_press_event_t button(uint8_t type, uint8_t detail, int16_t x, int16_t y, uint16_t state) {
  // Serves press and release, which share one layout in xcb. detail is the button's number, while
  // state holds the buttons that were down before the event: 0 for a first press, kButton1 for its
  // release.
  xcb_button_press_event_t e{};
  e.response_type = type;
  e.detail = detail;
  e.event_x = x;
  e.event_y = y;
  e.state = state;
  e.same_screen = 1;
  return e;
}
xcb_motion_notify_event_t motion(int16_t x, int16_t y, uint16_t state) {
  xcb_motion_notify_event_t e{};
  e.response_type = XCB_MOTION_NOTIFY;
  e.event_x = x;
  e.event_y = y;
  e.state = state;
  e.same_screen = 1;
  return e;
}
// count tells how many exposures of the same series are still to come, so 0 marks the last one.
xcb_expose_event_t expose(xcb_window_t w, uint16_t count) {
  xcb_expose_event_t e{};
  e.response_type = XCB_EXPOSE;
  e.window = w;
  e.width = kPanelWidth;
  e.height = kPanelHeight;
  e.count = count;
  return e;
}
xcb_focus_out_event_t focusOut(xcb_window_t w, uint8_t mode, uint8_t detail) {
  xcb_focus_out_event_t e{};
  e.response_type = XCB_FOCUS_OUT;
  e.event = w;
  e.mode = mode;
  e.detail = detail;
  return e;
}

// The bit for a held left button in an event's state, not the button number that detail carries.
constexpr uint16_t kButton1 = 0x100;

TEST_F(Editor, AttachesOnceToAnX11Parent) {
  EXPECT_TRUE(ed->SupportsPlatform("X11EmbedWindowID"));
  EXPECT_FALSE(ed->SupportsPlatform("HWND"));
  EXPECT_EQ(ed->InitialSize(), kLogical);
  EXPECT_EQ(ed->Attach("HWND", parent).Message(), "invalid Quiverline X11 attachment");
  EXPECT_EQ(ed->Attach(kX11Platform, 0).Message(), "invalid Quiverline X11 attachment");

  attach();
  EXPECT_EQ(host.interval, std::chrono::milliseconds(30));
  EXPECT_EQ(x.children(parent).size(), 1u);
  EXPECT_TRUE(ed->controls.attached);
  // No tick has run yet, so the image must come from Attach itself.
  EXPECT_EQ(screen(), panelImage()) << "attaching draws at once";
  EXPECT_EQ(ed->Attach(kX11Platform, parent).Message(), "invalid Quiverline X11 attachment");
  EXPECT_EQ(x.children(parent).size(), 1u) << "the second attach left the first alone";

  ed->Remove();
  EXPECT_EQ(host.stops, 1);
  EXPECT_FALSE(ed->controls.attached);
  EXPECT_TRUE(x.children(parent).empty());
  ed->Remove();  // not attached: nothing
  EXPECT_EQ(host.stops, 1);
  attach();  // and again, with a new window
  EXPECT_EQ(x.children(parent).size(), 1u);
}

// The cause appears twice: its text is part of the outer message, and the error itself stays
// reachable through Causes(). No timer was asked for, so the window has to open before the timer
// starts.
TEST_F(Editor, AFailedOpenWrapsItsCause) {
  xcb_window_t inputOnly = x.createParent(100, 100, true);
  Error err = ed->Attach(kX11Platform, inputOnly);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(), "could not open Quiverline X11 editor: Quiverline X11 parent is not an InputOutput window");
  ASSERT_EQ(err.Causes().size(), 1u);
  EXPECT_EQ(err.Causes()[0].Message(), "Quiverline X11 parent is not an InputOutput window");
  EXPECT_EQ(host.starts, 0);
  EXPECT_FALSE(ed->window);
  x.destroy(inputOnly);
}

TEST_F(Editor, WithoutAHostTimerTheAttachmentIsGivenUp) {
  // This context has no startTimer. The attachment then fails with an error that Is can match to
  // ErrNotImplemented, and the parent is left without a child.
  marlin::framework::editor::EditorContext ctx = inst.context();
  granularX11 bare(ctx);
  Error err = bare.Attach(kX11Platform, parent);
  EXPECT_TRUE(marlin::errors::Is(err, marlin::vst3::ErrNotImplemented));
  EXPECT_FALSE(bare.window);
  EXPECT_FALSE(bare.controls.attached);
  EXPECT_TRUE(x.children(parent).empty());
}

// Remove runs before the editor holds the stop function. Attach has to notice this when StartTimer
// returns, stop the timer it has just received and report the failure; exactly one stop shows that
// the timer was neither leaked nor stopped twice.
TEST_F(Editor, ARemovalDuringTimerRegistrationStopsThatTimer) {
  host.duringStart = [this] { ed->Remove(); };
  Error err = ed->Attach(kX11Platform, parent);
  EXPECT_EQ(err.Message(), "Quiverline X11 editor removed during timer registration");
  EXPECT_EQ(host.stops, 1);
  EXPECT_FALSE(ed->window);
  EXPECT_TRUE(x.children(parent).empty());
}

TEST_F(Editor, ScalesThroughTheHost) {
  attach();
  ASSERT_FALSE(ed->SetScaleFactor(1.5f));
  // 277 × 1.5 = 415.5 and 93 × 1.5 = 139.5, and both halves round up.
  EXPECT_EQ(host.resizes, (std::vector<EditorSize>{{416, 140}}));
  EXPECT_EQ(ed->size, (EditorSize{416, 140}));
  auto geometry = x.geometry(child());
  EXPECT_EQ(geometry->width, 416);
  EXPECT_EQ(geometry->height, 140);
  // Only the size that belongs to the current scale is accepted; the host cannot choose another.
  EXPECT_EQ(ed->Resize({400, 140}).Message(), "Quiverline has a fixed logical editor size");

  // The limits 0.5 and 8 are themselves valid, as the cases further down show. NaN must be refused
  // too, although it compares false with either limit. A refused factor leaves the wanted size
  // alone.
  for (float bad : {0.49f, 8.01f, 0.0f, -1.0f, std::nanf(""), INFINITY}) {
    EXPECT_EQ(ed->SetScaleFactor(bad).Message(), "invalid Quiverline editor scale") << bad;
    EXPECT_EQ(ed->InitialSize(), (EditorSize{416, 140}));
  }
  struct {
    float factor;
    EditorSize want;
  } cases[] = {{0.5f, {139, 47}}, {8, {2216, 744}}, {2, {554, 186}}, {1, kLogical}};
  for (const auto& tc : cases) {
    ASSERT_FALSE(ed->SetScaleFactor(tc.factor));
    EXPECT_EQ(ed->InitialSize(), tc.want) << tc.factor;
    EXPECT_EQ(ed->size, tc.want);
  }

  // A host that refuses: the call fails and the size wanted stays as it was.
  host.resizeError = marlin::errors::New("host resizeView returned 1");
  EXPECT_EQ(ed->SetScaleFactor(2).Message(), "host resizeView returned 1");
  // The loop above ended at scale 1, so the size kept is the logical one.
  EXPECT_EQ(ed->InitialSize(), kLogical);
}

// Two sizes are in play: InitialSize() is the size wanted and changes at once, while size is the
// one in effect and changes only when the host resizes the editor.
TEST_F(Editor, AScaleSetWhileDetachedIsAskedForAtTheNextAttach) {
  ASSERT_FALSE(ed->SetScaleFactor(2));
  EXPECT_TRUE(host.resizes.empty());
  EXPECT_EQ(ed->InitialSize(), (EditorSize{554, 186}));
  EXPECT_EQ(ed->size, kLogical);

  host.callOnSize = false;
  host.resizeError = marlin::errors::New("host resizeView returned 1");
  attach();  // the refusal does not fail the attachment
  EXPECT_EQ(host.resizes, (std::vector<EditorSize>{{554, 186}}));
  // After the refusal the wanted size falls back to the one in effect, so the editor does not go
  // on claiming a size it never got.
  EXPECT_EQ(ed->InitialSize(), kLogical);
  EXPECT_EQ(x.geometry(child())->width, kPanelWidth);
  ed->Remove();

  host.resizeError = {};
  host.callOnSize = true;
  ASSERT_FALSE(ed->SetScaleFactor(2));
  attach();
  EXPECT_EQ(x.geometry(child())->width, 554);
}

// Press and motion are both handled in the first tick, and 40 pixels up add 0.1. The edit stays
// open across ticks until the release arrives.
TEST_F(Editor, DragsADialIntoOneEditPerGesture) {
  attach();
  inst.set(kSemitones, 0.5);
  const auto press = button(XCB_BUTTON_PRESS, 1, 50, 60, 0);
  const auto move = motion(50, 20, kButton1);
  const auto release = button(XCB_BUTTON_RELEASE, 1, 50, 20, kButton1);
  send(&press);
  send(&move);
  tick();
  EXPECT_NEAR(inst.param(kSemitones).GetNormalized(), 0.6, 1e-6);
  EXPECT_EQ(ed->controls.dragID, 0);
  send(&release);
  tick();
  EXPECT_EQ(ed->controls.dragID, -1);
  EXPECT_EQ(edits(), (std::vector<std::string>{"beginEdit 0", "performEdit 0", "endEdit 0"}));
  // The expected panel is built from the parameters at rest, so equality also shows that the drag
  // left nothing else on the screen.
  EXPECT_EQ(screen(), panelImage()) << "the tick repainted the moved dial";

  const auto middle = button(XCB_BUTTON_PRESS, 2, 50, 60, 0);
  send(&middle);
  tick();
  EXPECT_EQ(ed->controls.dragID, -1) << "the middle button does nothing";
}

TEST_F(Editor, PointerPositionsAreMappedToThePanel) {
  ASSERT_FALSE(ed->SetScaleFactor(2));
  attach();
  // (100, 62) at scale 2 is (50, 31) on the panel: the top row of Semitones' dial.
  const auto hit = button(XCB_BUTTON_PRESS, 1, 100, 62, 0);
  send(&hit);
  tick();
  EXPECT_EQ(ed->controls.dragID, 0);
  const auto release = button(XCB_BUTTON_RELEASE, 1, 100, 62, 0);
  // 134 / 2 = 67 is the first row below the dial, so the mapping has to divide by the scale before
  // the hit test.
  const auto miss = button(XCB_BUTTON_PRESS, 1, 100, 134, 0);  // (50, 67)
  send(&release);
  send(&miss);
  tick();
  EXPECT_EQ(ed->controls.dragID, -1);
}

TEST_F(Editor, FocusLossEndsADragUnlessItStaysInside) {
  attach();
  const xcb_atom_t xembed = x.atom("_XEMBED");
  xcb_client_message_event_t embedFocusOut{};
  embedFocusOut.response_type = XCB_CLIENT_MESSAGE;
  embedFocusOut.format = 32;
  embedFocusOut.type = xembed;
  // For XEmbed messages the second data word carries the message code; the two messages built here
  // differ in that word alone.
  embedFocusOut.data.data32[1] = 5;
  xcb_client_message_event_t embedOther = embedFocusOut;
  embedOther.data.data32[1] = 4;
  xcb_unmap_notify_event_t unmap{};
  unmap.response_type = XCB_UNMAP_NOTIFY;

  // The drag must end when the window loses focus or is unmapped, and go on when focus moves to a
  // child of the window or a grab causes the event.
  struct {
    const char* name;
    std::function<void()> sendIt;
    bool ends;
  } cases[] = {
      {"FocusOut into an inferior", [&] { auto e = focusOut(child(), 0, XCB_NOTIFY_DETAIL_INFERIOR); send(&e); },
       false},
      {"FocusOut of a grab", [&] { auto e = focusOut(child(), XCB_NOTIFY_MODE_GRAB, 3); send(&e); }, false},
      {"FocusOut", [&] { auto e = focusOut(child(), 0, 3); send(&e); }, true},
      {"XEmbed focus out", [&] { embedFocusOut.window = child(); send(&embedFocusOut); }, true},
      {"another XEmbed message", [&] { embedOther.window = child(); send(&embedOther); }, false},
      {"UnmapNotify", [&] { unmap.event = unmap.window = child(); send(&unmap); }, true},
  };
  for (auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const auto press = button(XCB_BUTTON_PRESS, 1, 130, 60, 0);
    send(&press);
    tick();
    ASSERT_EQ(ed->controls.dragID, 2);
    tc.sendIt();
    tick();
    EXPECT_EQ(ed->controls.dragID, tc.ends ? -1 : 2);
    // Ends the drag in the cases that leave one running, so that each case starts with its own
    // press.
    ed->OnFocus(false);
    tick();
  }
}

// A host that focuses its own window when it is clicked moves the X input focus in
// the middle of a drag. With the focus following the pointer (PointerRoot, as with
// no window manager), the child then sees FocusOut with detail Pointer, which is no
// loss of focus: the drag ends where the same drag ends without the focus move.
TEST_F(Editor, ADragSurvivesTheFocusMovingToTheEmbeddingWindow) {
  attach();
  xcb_connection_t* c = x.conn();
  // The test's own connection watches the child's focus events too, to show that
  // the move really reached the child as FocusOut with detail Pointer.
  const uint32_t focusChange = XCB_EVENT_MASK_FOCUS_CHANGE;
  // X keeps an event mask for each client, so selecting here does not take the focus events away
  // from the editor's connection.
  xcb_change_window_attributes(c, child(), XCB_CW_EVENT_MASK, &focusChange);
  auto focusOutDetails = [&] {
    std::vector<uint8_t> details;
    // Drains the queue, so a call made only to throw old events away works too. The mask 0x7F
    // removes the bit that marks events sent by another client, and each event is freed because
    // xcb allocates it.
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      const auto* out = reinterpret_cast<const xcb_focus_out_event_t*>(e);
      if ((e->response_type & 0x7F) == XCB_FOCUS_OUT && out->event == child()) details.push_back(out->detail);
      std::free(e);
    }
    return details;
  };

  auto drag = [&](bool moveFocus) {
    inst.set(kSemitones, 0.5);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    // FocusOut with detail Pointer goes to windows under the pointer, so the pointer has to be
    // inside the child for the move of focus to reach it.
    xcb_warp_pointer(c, XCB_NONE, child(), 0, 0, 0, 0, 50, 60);
    x.sync();
    tick();
    // Discards what the set-up above caused, so that seen holds only the events of the move in
    // mid-drag.
    focusOutDetails();
    const auto press = button(XCB_BUTTON_PRESS, 1, 50, 60, 0);
    send(&press);
    tick();
    EXPECT_EQ(ed->controls.dragID, 0);
    std::vector<uint8_t> seen;
    // Ten steps of 4 pixels go from 60 to 20, in all 0.1 of the range. The focus moves after the
    // third step, with seven still to follow, so a drag that ended there would stop short of 0.6.
    for (int16_t i = 1; i <= 10; ++i) {
      if (moveFocus && i == 4) {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, parent, XCB_CURRENT_TIME);
        // Waits until the server has carried out the move; polling earlier could find no event
        // yet.
        x.sync();
        seen = focusOutDetails();
        tick();
      }
      const auto move = motion(50, static_cast<int16_t>(60 - 4 * i), kButton1);
      send(&move);
      tick();
    }
    EXPECT_EQ(ed->controls.dragID, 0) << "the drag is still going before the release";
    const auto release = button(XCB_BUTTON_RELEASE, 1, 50, 20, kButton1);
    send(&release);
    tick();
    EXPECT_EQ(ed->controls.dragID, -1);
    if (moveFocus) {
      EXPECT_EQ(seen, std::vector<uint8_t>{XCB_NOTIFY_DETAIL_POINTER});
    }
    return inst.param(kSemitones).GetNormalized();
  };

  const double still = drag(false);
  EXPECT_NEAR(still, 0.6, 1e-6);
  const double moved = drag(true);
  EXPECT_EQ(moved, still);
  std::vector<std::string> gestures;
  // Performs are left out because a drag sends many; what counts is one begin and one end for each
  // of the two drags.
  for (const auto& e : edits()) {
    if (e != "performEdit 0") gestures.push_back(e);
  }
  EXPECT_EQ(gestures, (std::vector<std::string>{"beginEdit 0", "endEdit 0", "beginEdit 0", "endEdit 0"}))
      << "one gesture per drag";
  // The input focus belongs to the whole server, so it is put back for whatever runs next.
  xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
  x.sync();
}

TEST_F(Editor, RepaintsOnExposureOfTheWholeSeriesOnly) {
  attach();
  tick();  // the server's own Expose of the newly mapped child
  // Paint over the child from the test: only a repaint restores it.
  xcb_gcontext_t gc = xcb_generate_id(x.conn());
  const uint32_t red = 0xFF0000;
  xcb_create_gc(x.conn(), gc, child(), XCB_GC_FOREGROUND, &red);
  const xcb_rectangle_t all{0, 0, kPanelWidth, kPanelHeight};
  xcb_poly_fill_rectangle(x.conn(), child(), gc, 1, &all);
  x.sync();
  const std::vector<uint32_t> overpainted = screen();
  ASSERT_EQ(overpainted[0], 0xFF0000u);

  auto notLast = expose(child(), 2);
  // Two more exposures are announced, so painting now would be too early and the red must stay. An
  // exposure left over from mapping would spoil this check, which is why a tick ran first.
  send(&notLast);
  tick();
  EXPECT_EQ(screen(), overpainted);
  auto last = expose(child(), 0);
  send(&last);
  tick();
  EXPECT_EQ(screen(), panelImage());
  xcb_free_gc(x.conn(), gc);
}

TEST_F(Editor, ATickWithNothingNewCostsOneRoundTripAndNoAllocation) {
  attach();
  // Handles what mapping the window caused, so that the tick measured next is an idle one.
  tick();
  EXPECT_EQ(requestsDuring([&] { tick(); }), 1);
  {
    marlin::testsupport::AllocationScope scope;
    host.tick();  // not through tick(), whose copy of the callback allocates
    EXPECT_EQ(scope.Count(), 0);
  }
  // Automation moves a dial: the next tick shows it.
  inst.param(kGranularity).SetNormalized(0.5);
  EXPECT_GT(requestsDuring([&] { tick(); }), 1);
  EXPECT_EQ(ed->painted.frames[1], 50);
  EXPECT_EQ(screen(), panelImage());
}

// The ticks take events 1 to 128, 129 to 256 and 257 to 300. The first brings the press, the
// second ends exactly with the first drag step, and the third takes the second step and the
// release. A limit keeps a flood of events from holding up the host's run loop.
TEST_F(Editor, ATickHandlesAtMost128Events) {
  attach();
  tick();
  inst.set(kSemitones, 0.5);
  // 300 events: a press, fillers, a drag step as the 256th and another as the 257th
  // event, fillers, and the release last.
  const auto press = button(XCB_BUTTON_PRESS, 1, 50, 60, 0);
  // An exposure that is not the last of its series causes no repaint, which makes it a filler that
  // counts as an event and does nothing else.
  const auto quiet = expose(child(), 1);
  const auto step1 = motion(50, 40, kButton1);
  const auto step2 = motion(50, 20, kButton1);
  const auto release = button(XCB_BUTTON_RELEASE, 1, 50, 20, kButton1);
  // Only queues the request; the sync after the last event sends the rest, so all 300 are waiting
  // before the first tick.
  auto queue = [&](const void* e) { xcb_send_event(x.conn(), 0, child(), 0, static_cast<const char*>(e)); };
  queue(&press);
  for (int i = 2; i <= 255; ++i) queue(&quiet);
  queue(&step1);
  queue(&step2);
  for (int i = 258; i <= 299; ++i) queue(&quiet);
  queue(&release);
  x.sync();

  tick();
  EXPECT_EQ(ed->controls.dragID, 0);
  EXPECT_EQ(inst.param(kSemitones).GetNormalized(), 0.5);
  tick();
  EXPECT_NEAR(inst.param(kSemitones).GetNormalized(), 0.55, 1e-6) << "the 256th event came with the second tick";
  tick();
  EXPECT_NEAR(inst.param(kSemitones).GetNormalized(), 0.6, 1e-6);
  EXPECT_EQ(edits(), (std::vector<std::string>{"beginEdit 0", "performEdit 0", "performEdit 0", "endEdit 0"}));
}

TEST_F(Editor, SkipsErrorsInTheEventStream) {
  attach();
  // An unchecked request that fails: its error arrives among the events.
  xcb_map_window(ed->window->conn, 0x1FFFFFFF);
  inst.set(kSemitones, 0.5);
  const auto press = button(XCB_BUTTON_PRESS, 1, 50, 60, 0);
  const auto move = motion(50, 20, kButton1);
  send(&press);
  send(&move);
  tick();
  EXPECT_NEAR(inst.param(kSemitones).GetNormalized(), 0.6, 1e-6);
  EXPECT_TRUE(ed->controls.attached);
}

TEST_F(Editor, ADestroyedChildEndsTheAttachment) {
  attach();
  const auto press = button(XCB_BUTTON_PRESS, 1, 50, 60, 0);
  const auto move = motion(50, 20, kButton1);
  send(&press);
  send(&move);
  tick();
  // beginEdit and performEdit are out and the edit is still open, so the removal below has
  // something to close.
  ASSERT_EQ(edits().size(), 2u);
  // The window vanishes from under the editor, as when a host destroys the parent first. The next
  // tick has to stop the timer, close the edit and drop the window without a call to Remove.
  x.destroy(child());
  tick();
  EXPECT_FALSE(ed->window);
  EXPECT_FALSE(ed->controls.attached);
  EXPECT_EQ(host.stops, 1);
  EXPECT_EQ(edits().back(), "endEdit 0") << "the open edit was closed";
  tick();  // a stale callback does nothing
}

TEST_F(Editor, ALostConnectionEndsTheAttachment) {
  attach();
  // Closes the connection of the client that created the child, which is the editor's own. The
  // test's connection is a different one and stays usable.
  xcb_kill_client(x.conn(), child());
  x.sync();
  tick();
  EXPECT_FALSE(ed->window);
  EXPECT_FALSE(ed->controls.attached);
  EXPECT_EQ(host.stops, 1);
  attach();  // a new connection serves the next attachment
  EXPECT_EQ(screen(), panelImage());
}

TEST_F(Editor, ShowsThePanelCrispAtEveryScale) {
  attach();
  const std::vector<uint32_t> panel = panelImage();
  EXPECT_EQ(screen(), panel);

  ASSERT_FALSE(ed->SetScaleFactor(2));
  std::vector<uint32_t> twice = screen();
  ASSERT_EQ(twice.size(), 554u * 186);
  for (int32_t y = 0; y < 186; ++y) {
    for (int32_t xx = 0; xx < 554; ++xx) {
      // At scale 2 each panel pixel fills a block of 2 by 2 with its exact colour; any smoothing
      // would show up as a mismatch. ASSERT stops at the first one instead of reporting thousands.
      ASSERT_EQ(twice[static_cast<size_t>(y) * 554 + xx], panel[(y / 2) * kPanelWidth + xx / 2]) << xx << "," << y;
    }
  }

  ASSERT_FALSE(ed->SetScaleFactor(1.5f));
  std::vector<uint32_t> oneAndAHalf = screen();
  ASSERT_EQ(oneAndAHalf.size(), 416u * 140);
  for (int32_t y = 0; y < 140; ++y) {
    for (int32_t xx = 0; xx < 416; ++xx) {
      // At 1.5 each window pixel copies one panel pixel, found by integer division: columns 2 and
      // 3 both give panel column 1, column 4 gives 2, and the last, 415 × 277 / 416, gives 276,
      // the panel's last column.
      ASSERT_EQ(oneAndAHalf[static_cast<size_t>(y) * 416 + xx], panel[(y * 93 / 140) * kPanelWidth + xx * 277 / 416])
          << xx << "," << y;
    }
  }
}

}  // namespace
}  // namespace quiverline
