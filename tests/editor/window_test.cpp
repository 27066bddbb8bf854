// The editor's child window on a real X server, seen from the host's side.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/xserver.hpp"
#include "plugins/pitch/quiverline/editor/editor_window_linux.hpp"

namespace quiverline {
namespace {

using testing::XServer;
using testing::xreply;

// Opens the editor's child window inside a parent made on a second X connection, and uses that
// connection to check what the server really holds. The fixture creates the parent before each
// test and destroys it afterwards; open() embeds a child in it. Tests then drive the child through
// presenting, resizing, pointer capture and closing, and read geometry, properties and pixels back
// from the outside. The connection is declared before the parent because the parent's initializer
// uses it.
struct Window : ::testing::Test {
  XServer x;
  xcb_window_t parent = x.createParent();
  ~Window() override { x.destroy(parent); }

  // A failed open is reported here but still returns, so callers check the pointer before they use
  // it.
  std::shared_ptr<granularX11Window> open(marlin::framework::editor::EditorSize size = {kPanelWidth, kPanelHeight}) {
    auto w = openGranularX11Window(parent, size);
    EXPECT_FALSE(w.err) << w.err.Message();
    return w.value;
  }

  // A panel image whose every pixel differs from its neighbours.
  static std::vector<uint32_t> pattern() {
    std::vector<uint32_t> rgb(kPanelPixels);
    // The multiplier is odd, so indices below 2^24 map to distinct 24-bit colours; a shifted or
    // swapped pixel cannot pass unnoticed.
    for (int32_t i = 0; i < kPanelPixels; ++i) rgb[i] = (static_cast<uint32_t>(i) * 2654435761u) & 0xFFFFFF;
    return rgb;
  }
};

TEST_F(Window, OpensAnEmbeddedChildWithTitleAndXEmbedInfo) {
  auto w = open();
  ASSERT_TRUE(w);
  // Comparing the whole list also shows that no second child was created.
  EXPECT_EQ(x.children(parent), std::vector<xcb_window_t>{w->child});

  auto geometry = x.geometry(w->child);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->x, 0);
  EXPECT_EQ(geometry->y, 0);
  EXPECT_EQ(geometry->width, kPanelWidth);
  EXPECT_EQ(geometry->height, kPanelHeight);
  EXPECT_EQ(geometry->border_width, 0);

  auto attrs = x.attributes(w->child);
  ASSERT_TRUE(attrs);
  EXPECT_EQ(attrs->_class, XCB_WINDOW_CLASS_INPUT_OUTPUT);
  EXPECT_EQ(attrs->map_state, XCB_MAP_STATE_VIEWABLE);
  EXPECT_EQ(attrs->all_event_masks, kChildEventMask);  // the test selects nothing on it

  auto title = x.property(w->child, XCB_ATOM_WM_NAME);
  EXPECT_EQ(title.type, XCB_ATOM_STRING);
  EXPECT_EQ(title.format, 8);
  EXPECT_EQ(std::string(title.data.begin(), title.data.end()), "Quiverline Editor");

  const xcb_atom_t info = x.atom("_XEMBED_INFO");
  auto xembed = x.property(w->child, info);
  EXPECT_EQ(xembed.type, info);
  EXPECT_EQ(xembed.format, 32);
  // Guards the copy below, which reads two 32-bit words.
  ASSERT_EQ(xembed.data.size(), 8u);
  uint32_t words[2];
  std::memcpy(words, xembed.data.data(), 8);
  EXPECT_EQ(words[0], 0u) << "version";
  EXPECT_EQ(words[1], 1u) << "flags: mapped";
  // Atoms belong to the server, so both connections must get the same number for a name.
  EXPECT_EQ(w->embed, x.atom("_XEMBED"));
}

TEST_F(Window, RefusesParentsItCannotEmbedInto) {
  xcb_window_t inputOnly = x.createParent(100, 100, true);
  auto w = openGranularX11Window(inputOnly, {kPanelWidth, kPanelHeight});
  ASSERT_TRUE(w.err);
  EXPECT_EQ(w.err.Message(), "Quiverline X11 parent is not an InputOutput window");
  x.destroy(inputOnly);

  // No window has this id, so the error comes from the server and its text has to reach the
  // caller.
  auto gone = openGranularX11Window(0x1FFFFFFF, {kPanelWidth, kPanelHeight});
  ASSERT_TRUE(gone.err);
  EXPECT_EQ(gone.err.Message(), "X11 GetWindowAttributes failed: BadWindow (error 3)");
  // The low 32 bits are the live parent, so a truncated handle would open without an error.
  auto wide = openGranularX11Window(uintptr_t{1} << 40 | parent, {kPanelWidth, kPanelHeight});
  ASSERT_TRUE(wide.err) << "a handle wider than an X id must not be cut down to one";
  EXPECT_EQ(wide.err.Message(), "Quiverline X11 parent is not an X11 window id");
  // None of the refused calls may leave a child behind.
  EXPECT_TRUE(x.children(parent).empty());
}

TEST_F(Window, PresentsThePanelAtEverySize) {
  auto w = open();
  ASSERT_TRUE(w);
  const std::vector<uint32_t> rgb = pattern();
  w->present(rgb.data());
  // The pixels are read over the test's own connection, so a frame still queued on the window's
  // connection would not show up.
  EXPECT_EQ(x.pixels(w->child, kPanelWidth, kPanelHeight), rgb);

  // Twice the size takes two image requests on a server with the usual maximum
  // request length; every source pixel becomes a 2 × 2 block.
  ASSERT_FALSE(w->resize({554, 186}));
  w->present(rgb.data());
  std::vector<uint32_t> got = x.pixels(w->child, 554, 186);
  ASSERT_EQ(got.size(), 554u * 186);
  for (int32_t y = 0; y < 186; ++y) {
    // Named xx because x is the fixture's server connection.
    for (int32_t xx = 0; xx < 554; ++xx) {
      ASSERT_EQ(got[static_cast<size_t>(y) * 554 + xx], rgb[(y / 2) * kPanelWidth + xx / 2]) << xx << "," << y;
    }
  }
}

TEST_F(Window, ResizesOnlyToANewSize) {
  auto w = open();
  ASSERT_TRUE(w);
  // Sequence numbers count requests: nothing may be sent between the two probes.
  auto before = xcb_get_input_focus(w->conn);
  ASSERT_FALSE(w->resize({kPanelWidth, kPanelHeight}));
  auto after = xcb_get_input_focus(w->conn);
  // A difference of 1 means the second probe directly followed the first, so the resize to the
  // current size sent nothing.
  EXPECT_EQ(after.sequence, before.sequence + 1);
  // The replies are not needed; discarding them keeps them from piling up in the connection.
  xcb_discard_reply(w->conn, before.sequence);
  xcb_discard_reply(w->conn, after.sequence);

  ASSERT_FALSE(w->resize({416, 140}));
  EXPECT_EQ(w->size, (marlin::framework::editor::EditorSize{416, 140}));
  auto geometry = x.geometry(w->child);
  EXPECT_EQ(geometry->width, 416);
  EXPECT_EQ(geometry->height, 140);

  // A size the server refuses keeps the old one.
  auto err = w->resize({0, 140});
  EXPECT_TRUE(err);
  // The server's refusal must come back from the call itself, which is how the stored size can
  // stay at the last accepted one.
  EXPECT_EQ(err.Message(), "X11 ConfigureWindow failed: BadValue (error 2)");
  EXPECT_EQ(w->size, (marlin::framework::editor::EditorSize{416, 140}));
}

TEST_F(Window, CapturesThePointerUntilReleased) {
  auto w = open();
  ASSERT_TRUE(w);
  // Tries to grab the pointer as another client. 255 stands for a missing reply, since the X11
  // grab statuses run from 0 to 4.
  auto grab = [&] {
    xreply<xcb_grab_pointer_reply_t> r(xcb_grab_pointer_reply(
        x.conn(),
        xcb_grab_pointer(x.conn(), 0, parent, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                         XCB_CURRENT_TIME),
        nullptr));
    return r ? r->status : uint8_t{255};
  };
  ASSERT_TRUE(w->capture());
  EXPECT_EQ(grab(), XCB_GRAB_STATUS_ALREADY_GRABBED);
  w->endCapture();
  EXPECT_EQ(grab(), XCB_GRAB_STATUS_SUCCESS);
  // The successful grab above now belongs to the test. It has to be released, and the release
  // processed, before another test grabs the pointer.
  xcb_ungrab_pointer(x.conn(), XCB_CURRENT_TIME);
  x.sync();
}

TEST_F(Window, KnowsWhenTheChildIsGoneAndClosesCleanly) {
  auto w = open();
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->alive());
  EXPECT_TRUE(w->sync());
  x.destroy(w->child);
  EXPECT_FALSE(w->alive());
  w->close();  // the child is destroyed already: its error is ignored
  // With the connection pointer cleared, the later alive() and sync() calls must report false
  // instead of using it.
  EXPECT_EQ(w->conn, nullptr);
  EXPECT_FALSE(w->alive());
  EXPECT_FALSE(w->sync());

  // This time the child still exists, so close() itself has to remove it from the parent.
  auto again = open();
  ASSERT_TRUE(again);
  again->close();
  EXPECT_TRUE(x.children(parent).empty());
}

TEST_F(Window, ALostConnectionFailsTheRoundTrip) {
  auto w = open();
  ASSERT_TRUE(w);
  // Killing by resource id closes the connection of the client that created it, here the editor
  // window's own.
  xcb_kill_client(x.conn(), w->child);
  // Waits until the server has handled the kill; otherwise the check below could run too early.
  x.sync();
  EXPECT_FALSE(w->sync());
  EXPECT_TRUE(x.children(parent).empty()) << "the server destroys a killed client's windows";
  // Closing must still work after the connection has broken.
  w->close();
}

}  // namespace
}  // namespace quiverline
