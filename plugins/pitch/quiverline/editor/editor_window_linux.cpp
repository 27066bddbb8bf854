/*
 * Opens, feeds and tears down the child window over a private xcb connection. Opening runs in
 * stages: connect, inspect the parent, build the pixel converter, create the child, set its
 * properties, create the graphics context, and map. A failure at any stage after connecting goes
 * through close, which copes with a half-built window. Requests that must succeed are checked one
 * by one at the cost of a round trip, while image data is sent unchecked and followed by a single
 * sync.
 */
#include "plugins/pitch/quiverline/editor/editor_window_linux.hpp"

#include <cstdlib>
#include <cstring>

#include "pkg/errors/format.hpp"

namespace quiverline {

using marlin::errors::Error;
using marlin::errors::Errorf;
using marlin::errors::Result;

namespace {

const Error& ErrNotInputOutput = marlin::errors::Fixed("Quiverline X11 parent is not an InputOutput window");
const Error& ErrNotWindowID = marlin::errors::Fixed("Quiverline X11 parent is not an X11 window id");

// The protocol's core error names, for messages a user can look up.
const char* xErrorName(uint8_t code) {
  // Indexed by error code, so the order is fixed: code 8 must stay BadMatch. Codes past the table
  // belong to extensions.
  static const char* const names[] = {"Success",     "BadRequest", "BadValue",   "BadWindow",         "BadPixmap",
                                      "BadAtom",     "BadCursor",  "BadFont",    "BadMatch",          "BadDrawable",
                                      "BadAccess",   "BadAlloc",   "BadColor",   "BadGC",             "BadIDChoice",
                                      "BadName",     "BadLength",  "BadImplementation"};
  return code < sizeof names / sizeof names[0] ? names[code] : "extension error";
}

// Takes ownership of e.
Error xError(const char* request, xcb_generic_error_t* e) {
  // The message is built before the free because it reads the code out of e.
  Error err = Errorf("X11 %s failed: %s (error %d)", {request, xErrorName(e->error_code), int{e->error_code}});
  std::free(e);
  return err;
}

// For failures where xcb hands back neither a reply nor an error, so that the connection state is
// all there is to report.
Error xLost(const char* request, xcb_connection_t* conn) {
  return Errorf("X11 %s failed: connection lost (xcb error %d)", {request, xcb_connection_has_error(conn)});
}

template <typename T>
struct freed {
  // xcb allocates replies with malloc, so they must go to free and not to delete.
  void operator()(T* p) const { std::free(p); }
};
template <typename T>
using reply = std::unique_ptr<T, freed<T>>;

// A reply, or the error that stands in for it. e is taken by reference so that it is
// read only after the reply call among the arguments has filled it in.
template <typename T>
Result<reply<T>> answer(const char* request, xcb_connection_t* conn, T* r, xcb_generic_error_t* const& e) {
  if (e) {
    std::free(r);
    return {nullptr, xError(request, e)};
  }
  // Neither a reply nor an error means that the connection broke while waiting.
  if (!r) return {nullptr, xLost(request, conn)};
  return {reply<T>(r), {}};
}

Result<xcb_atom_t> internAtom(xcb_connection_t* conn, xcb_intern_atom_cookie_t cookie) {
  xcb_generic_error_t* e = nullptr;
  auto r = answer("InternAtom", conn, xcb_intern_atom_reply(conn, cookie, &e), e);
  if (r.err) return {0, r.err};
  return {r.value->atom, {}};
}

xcb_intern_atom_cookie_t internAtomRequest(xcb_connection_t* conn, const char* name) {
  // The 0 is only_if_exists: the server creates a missing atom instead of answering with None.
  return xcb_intern_atom(conn, 0, static_cast<uint16_t>(std::strlen(name)), name);
}

Result<uint32_t> newID(xcb_connection_t* conn) {
  uint32_t id = xcb_generate_id(conn);
  // xcb_generate_id reports failure as all ones, which is never a valid id.
  if (id == UINT32_MAX) return {0, Errorf("X11 resource id allocation failed (xcb error %d)",
                                          {xcb_connection_has_error(conn)})};
  return {id, {}};
}

}  // namespace

Error granularX11Window::check(const char* request, xcb_void_cookie_t cookie) {
  // Waits for the server, and works only with a cookie from a _checked request; the error of an
  // unchecked one arrives in the event queue instead.
  if (xcb_generic_error_t* e = xcb_request_check(conn, cookie)) return xError(request, e);
  // On a broken connection xcb answers every check with "no error".
  if (xcb_connection_has_error(conn)) return xLost(request, conn);
  return {};
}

Error granularX11Window::setProperties() {
  const auto titleLength = static_cast<uint32_t>(std::strlen(kEditorTitle));
  if (Error err = check("ChangeProperty", xcb_change_property_checked(conn, XCB_PROP_MODE_REPLACE, child,
                                                                       XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                                                                       titleLength, kEditorTitle))) {
    return err;
  }
  // Both atoms are asked for before either answer is awaited: one round trip.
  auto infoCookie = internAtomRequest(conn, "_XEMBED_INFO");
  auto embedCookie = internAtomRequest(conn, "_XEMBED");
  auto info = internAtom(conn, infoCookie);
  auto embedAtom = internAtom(conn, embedCookie);
  // Errors are looked at only after both replies have been collected, so an early return leaves no
  // answer waiting on the connection.
  if (info.err) return info.err;
  if (embedAtom.err) return embedAtom.err;
  embed = embedAtom.value;
  // XEmbed version 0, flags: mapped.
  const uint32_t xembedInfo[2] = {0, 1};
  // The property's type is the _XEMBED_INFO atom itself, and its content two 32-bit items.
  return check("ChangeProperty", xcb_change_property_checked(conn, XCB_PROP_MODE_REPLACE, child, info.value,
                                                             info.value, 32, 2, xembedInfo));
}

void granularX11Window::close() {
  // A null conn marks a closed window, so a second call, such as the destructor's after Remove,
  // does nothing.
  if (!conn) return;
  if (child != 0) {
    // The child may already have gone along with its parent, so an error here is expected and only
    // freed. The graphics context needs no request of its own: the server releases it when the
    // connection closes.
    if (xcb_generic_error_t* e = xcb_request_check(conn, xcb_destroy_window_checked(conn, child))) std::free(e);
    child = 0;
  }
  xcb_disconnect(conn);
  conn = nullptr;
}

bool granularX11Window::alive() {
  if (!conn || child == 0) return false;
  xcb_generic_error_t* e = nullptr;
  auto r = answer("GetWindowAttributes", conn,
                  xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, child), &e), e);
  // A lost connection counts as not alive too, since answer turns a missing reply into an error.
  return !r.err;
}

Error granularX11Window::resize(marlin::framework::editor::EditorSize next) {
  if (next == size) return {};
  const uint32_t values[2] = {static_cast<uint32_t>(next.Width), static_cast<uint32_t>(next.Height)};
  if (Error err = check("ConfigureWindow",
                        xcb_configure_window_checked(conn, child, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                                     values))) {
    return err;
  }
  // Stored only once the server has accepted it, so present keeps scaling to the size the child
  // really has.
  size = next;
  return {};
}

bool granularX11Window::capture() {
  if (!conn || child == 0) return false;
  xcb_generic_error_t* e = nullptr;
  // With owner_events 0, release and motion are reported relative to the child wherever the
  // pointer is, so a drag goes on outside the window. Both modes are asynchronous, so no input is
  // frozen meanwhile.
  auto cookie = xcb_grab_pointer(conn, 0, child, XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_BUTTON_MOTION,
                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
  auto r = answer("GrabPointer", conn, xcb_grab_pointer_reply(conn, cookie, &e), e);
  // The server can answer without an error and still refuse, for example when another client holds
  // the pointer; only the status tells.
  return !r.err && r.value->status == XCB_GRAB_STATUS_SUCCESS;
}

void granularX11Window::endCapture() {
  if (!conn) return;
  // Releasing a pointer that is not grabbed has no effect on the server, so callers need not track
  // whether capture succeeded.
  if (xcb_generic_error_t* e = xcb_request_check(conn, xcb_ungrab_pointer_checked(conn, XCB_CURRENT_TIME))) {
    std::free(e);
  }
}

void granularX11Window::present(const uint32_t* rgb) {
  if (!conn || child == 0) return;
  bool sent = false;
  pixels.transfer(rgb, size, [&](int32_t y, int32_t rows, const uint8_t* data, size_t length) {
    // Sent unchecked to save a round trip per band; an error surfaces later in poll as an event
    // with response type 0.
    xcb_put_image(conn, XCB_IMAGE_FORMAT_Z_PIXMAP, child, gc, static_cast<uint16_t>(size.Width),
                  static_cast<uint16_t>(rows), 0, static_cast<int16_t>(y), 0, pixels.format.Depth,
                  static_cast<uint32_t>(length), data);
    sent = true;
  });
  // When no row fits a request nothing was sent, and the wait is skipped.
  if (sent) sync();
}

bool granularX11Window::sync() {
  if (!conn) return false;
  xcb_generic_error_t* e = nullptr;
  // The answer itself is not used. The server handles requests in order, so a reply proves that
  // all earlier ones were processed, and events sent before it are then queued for poll.
  auto r = answer("GetInputFocus", conn, xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), &e), e);
  return !r.err;
}

xcb_generic_event_t* granularX11Window::poll() { return conn ? xcb_poll_for_event(conn) : nullptr; }

Result<std::shared_ptr<granularX11Window>> openGranularX11Window(uintptr_t parent, marlin::framework::editor::EditorSize size) {
  xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
  if (int code = xcb_connection_has_error(conn)) {
    // xcb_connect returns a connection object even on failure, and that too must be released.
    xcb_disconnect(conn);
    return {nullptr, Errorf("could not connect to the X display (xcb error %d)", {code})};
  }
  auto w = std::make_shared<granularX11Window>();
  w->conn = conn;
  // From here on the window object owns the connection, so every early return goes through close.
  auto fail = [&](Error err) -> Result<std::shared_ptr<granularX11Window>> {
    w->close();
    return {nullptr, std::move(err)};
  };

  // X resource ids are 32 bits wide: a wider handle names no window, and cut down to 32
  // bits it could name someone else's.
  if (parent > UINT32_MAX) return fail(ErrNotWindowID);
  const auto parentID = static_cast<xcb_window_t>(parent);

  xcb_generic_error_t* e = nullptr;
  auto attrs = answer("GetWindowAttributes", conn,
                      xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, parentID), &e), e);
  if (attrs.err) return fail(attrs.err);
  // X does not allow an InputOutput child inside an InputOnly window.
  if (attrs.value->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) return fail(ErrNotInputOutput);

  e = nullptr;
  auto geometry = answer("GetGeometry", conn, xcb_get_geometry_reply(conn, xcb_get_geometry(conn, parentID), &e), e);
  if (geometry.err) return fail(geometry.err);

  // Root and depth come from the geometry and the visual from the attributes; together they pick
  // the format the child will inherit.
  auto pixels = openGranularX11Pixels(xcb_get_setup(conn), geometry.value->root, geometry.value->depth,
                                      attrs.value->visual);
  if (pixels.err) return fail(pixels.err);
  w->pixels = std::move(pixels.value);

  auto child = newID(conn);
  if (child.err) return fail(child.err);
  // Depth and visual are copied from the parent; the value list follows the mask's
  // bit order: BackPixel, BorderPixel, EventMask.
  const uint32_t values[3] = {0, 0, kChildEventMask};
  if (Error err = w->check("CreateWindow",
                           xcb_create_window_checked(conn, 0, child.value, parentID, 0, 0,
                                                     static_cast<uint16_t>(size.Width),
                                                     static_cast<uint16_t>(size.Height), 0,
                                                     XCB_WINDOW_CLASS_INPUT_OUTPUT, 0,
                                                     XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK,
                                                     values))) {
    return fail(err);
  }
  // Set only after creation succeeded: close would otherwise ask to destroy a window that does not
  // exist. From here on a failure destroys the child as well.
  w->child = child.value;
  w->size = size;
  if (Error err = w->setProperties()) return fail(err);

  auto gc = newID(conn);
  if (gc.err) return fail(gc.err);
  // Image requests must not raise exposures of their own.
  const uint32_t noExposures = 0;
  if (Error err = w->check("CreateGC",
                           xcb_create_gc_checked(conn, gc.value, w->child, XCB_GC_GRAPHICS_EXPOSURES, &noExposures))) {
    return fail(err);
  }
  w->gc = gc.value;
  // Mapped last, so the child does not appear before its properties and graphics context exist.
  if (Error err = w->check("MapWindow", xcb_map_window_checked(conn, w->child))) return fail(err);
  return {std::move(w), {}};
}

}  // namespace quiverline
