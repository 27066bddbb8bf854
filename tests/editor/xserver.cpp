/*
 * Implements the host's side over one xcb connection, opened in the constructor and closed in the
 * destructor. Queries send a request and block for its reply, which an xreply owns and frees; a
 * failed lookup comes back as an empty or null result, while window creation and pixel reads also
 * record a test failure. Requests without a reply are followed by sync(), so their effect is in
 * place before the editor's connection is used again.
 */
#include "editor/xserver.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace quiverline::testing {

XServer::XServer() {
  conn_ = xcb_connect(nullptr, nullptr);
  // xcb_connect returns a connection object even on failure, and it must still be disconnected.
  // That happens here because the destructor does not run when a constructor throws.
  if (xcb_connection_has_error(conn_)) {
    xcb_disconnect(conn_);
    throw std::runtime_error("no X server: run the editor's X11 tests under xvfb-run");
  }
  screen_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
}

XServer::~XServer() { xcb_disconnect(conn_); }

xcb_window_t XServer::createParent(uint16_t width, uint16_t height, bool inputOnly) {
  xcb_window_t id = xcb_generate_id(conn_);
  const uint32_t mask = XCB_CW_OVERRIDE_REDIRECT;
  // Override-redirect keeps a window manager from intercepting the map request or reparenting the
  // window.
  const uint32_t values[] = {1};
  // The checked form lets the error be collected just below. An InputOnly window must have depth
  // 0; the other kind copies its parent's depth.
  auto cookie = xcb_create_window_checked(
      conn_, inputOnly ? 0 : XCB_COPY_FROM_PARENT, id, screen_->root, 0, 0, width, height, 0,
      inputOnly ? XCB_WINDOW_CLASS_INPUT_ONLY : XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, mask, values);
  if (xcb_generic_error_t* e = xcb_request_check(conn_, cookie)) {
    ADD_FAILURE() << "CreateWindow failed: " << int(e->error_code);
    std::free(e);
  }
  xcb_map_window(conn_, id);
  sync();
  return id;
}

void XServer::destroy(xcb_window_t window) {
  xcb_destroy_window(conn_, window);
  sync();
}

std::vector<xcb_window_t> XServer::children(xcb_window_t parent) {
  xreply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(conn_, xcb_query_tree(conn_, parent), nullptr));
  if (!r) return {};
  const xcb_window_t* c = xcb_query_tree_children(r.get());
  // The child list lies inside the reply, so it is copied before the reply is freed.
  return std::vector<xcb_window_t>(c, c + xcb_query_tree_children_length(r.get()));
}

xcb_atom_t XServer::atom(const char* name) {
  xreply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
      conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return r ? r->atom : 0;
}

XServer::Property XServer::property(xcb_window_t window, xcb_atom_t name) {
  // The length counts 32-bit units, so at most 4096 bytes are read and a longer value is cut off.
  xreply<xcb_get_property_reply_t> r(xcb_get_property_reply(
      conn_, xcb_get_property(conn_, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
  Property p;
  if (!r) return p;
  p.type = r->type;
  p.format = r->format;
  const auto* data = static_cast<const uint8_t*>(xcb_get_property_value(r.get()));
  p.data.assign(data, data + xcb_get_property_value_length(r.get()));
  return p;
}

xreply<xcb_get_window_attributes_reply_t> XServer::attributes(xcb_window_t window) {
  return xreply<xcb_get_window_attributes_reply_t>(
      xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, window), nullptr));
}

xreply<xcb_get_geometry_reply_t> XServer::geometry(xcb_window_t window) {
  return xreply<xcb_get_geometry_reply_t>(xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, window), nullptr));
}

std::vector<uint32_t> XServer::pixels(xcb_window_t window, uint16_t width, uint16_t height) {
  std::vector<uint32_t> out;
  // Row by row: a whole large window may exceed what one reply may carry.
  for (uint16_t y = 0; y < height; ++y) {
    // The caller owns the error and must free it. It stays null when the connection itself failed,
    // which is reported as -1.
    xcb_generic_error_t* e = nullptr;
    xreply<xcb_get_image_reply_t> r(xcb_get_image_reply(
        conn_, xcb_get_image(conn_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, static_cast<int16_t>(y), width, 1, ~0u),
        &e));
    if (!r) {
      ADD_FAILURE() << "GetImage failed: " << (e ? int(e->error_code) : -1);
      std::free(e);
      return {};
    }
    // Xvfb's 24-bit TrueColor keeps 0x00RRGGBB in 32-bit pixels of the client's order.
    const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(r.get()));
    for (uint16_t x = 0; x < width; ++x) out.push_back(data[x] & 0xFFFFFF);
  }
  return out;
}

void XServer::send(xcb_window_t window, const void* event32) {
  // An empty event mask delivers to the client that created the window: the editor.
  xcb_send_event(conn_, 0, window, 0, static_cast<const char*>(event32));
  sync();
}

// The server handles one client's requests in order, so the reply to this harmless query shows
// that the earlier ones are done. Waiting for it also flushes xcb's output buffer.
void XServer::sync() { std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

}  // namespace quiverline::testing
