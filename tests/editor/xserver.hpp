// The host's side of an X server for editor tests: its own connection, parent
// windows for the editor to embed into, and what a host (or a user) can see of the
// editor's child window: its properties, attributes and pixels. Needs DISPLAY (the
// tests run under xvfb-run).
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace quiverline::testing {

template <typename T>
struct xfree {
  void operator()(T* p) const { std::free(p); }
};
template <typename T>
using xreply = std::unique_ptr<T, xfree<T>>;

class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  xcb_connection_t* conn() const { return conn_; }
  xcb_screen_t* screen() const { return screen_; }

  // A mapped top-level InputOutput window at (0, 0) on the root's visual, or an
  // InputOnly one.
  xcb_window_t createParent(uint16_t width = 800, uint16_t height = 600, bool inputOnly = false);
  void destroy(xcb_window_t window);

  std::vector<xcb_window_t> children(xcb_window_t parent);
  xcb_atom_t atom(const char* name);
  // The property's type, format and bytes; type 0 when the property is missing.
  struct Property {
    xcb_atom_t type = 0;
    uint8_t format = 0;
    std::vector<uint8_t> data;
  };
  Property property(xcb_window_t window, xcb_atom_t name);
  xreply<xcb_get_window_attributes_reply_t> attributes(xcb_window_t window);
  xreply<xcb_get_geometry_reply_t> geometry(xcb_window_t window);

  // The window's pixels as 0x00RRGGBB, read from the screen (depth 24 TrueColor).
  std::vector<uint32_t> pixels(xcb_window_t window, uint16_t width, uint16_t height);

  // Sends an event to the window's clients as another client would (SendEvent).
  void send(xcb_window_t window, const void* event32);
  // Waits until the server has processed everything sent so far.
  void sync();

 private:
  xcb_connection_t* conn_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
};

}  // namespace quiverline::testing
