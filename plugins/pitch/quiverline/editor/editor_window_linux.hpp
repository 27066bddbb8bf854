// The editor's child window inside the host's X11 window, on a connection of its own:
// created with the XEmbed properties, fed with the panel image through PutImage, and
// polled for input by the editor's timer. One window serves one attachment; after
// close it is not used again.
//
// Used only on the host's UI thread.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/editor/editor.hpp"
#include "plugins/pitch/quiverline/editor/editor_surface_linux.hpp"

namespace quiverline {

// The child's event mask: ButtonPress, ButtonRelease, ButtonMotion, Exposure,
// StructureNotify, FocusChange. Without a pointer-motion mask, motion arrives only
// while a button is held.
inline constexpr uint32_t kChildEventMask = 0x22A00C;
inline constexpr const char* kEditorTitle = "Quiverline Editor";

class granularX11Window {
 public:
  granularX11Window() = default;
  granularX11Window(const granularX11Window&) = delete;
  granularX11Window& operator=(const granularX11Window&) = delete;
  ~granularX11Window() { close(); }

  // Sets the title and the XEmbed information of the child.
  marlin::errors::Error setProperties();
  // Destroys the child if it is still known, then closes the connection.
  void close();
  // Whether the child still exists.
  bool alive();
  // Resizes the child; the current size sends nothing.
  marlin::errors::Error resize(marlin::framework::editor::EditorSize size);
  // Grabs the pointer for a drag; endCapture releases it.
  bool capture();
  void endCapture();
  // Sends the 277 × 93 panel image scaled to the child's size, then waits for the
  // server to have taken it.
  void present(const uint32_t* rgb);
  // One round trip to the server; false when the connection is gone.
  bool sync();
  // The next queued event or error, or null; never blocks. The caller frees it.
  xcb_generic_event_t* poll();
  // Waits for a checked request: its X error, or a lost connection, as an error.
  marlin::errors::Error check(const char* request, xcb_void_cookie_t cookie);

  xcb_connection_t* conn = nullptr;
  // 0 once the child is known to be destroyed.
  xcb_window_t child = 0;
  xcb_atom_t embed = 0;
  xcb_gcontext_t gc = 0;
  marlin::framework::editor::EditorSize size;
  granularX11Pixels pixels;
  // Set while a timer tick runs on this window.
  bool ticking = false;
};

// Connects to the default display and creates, decorates and maps a child of parent
// at size. Anything made before a failure is closed again.
marlin::errors::Result<std::shared_ptr<granularX11Window>> openGranularX11Window(uintptr_t parent,
                                                                                 marlin::framework::editor::EditorSize size);

}  // namespace quiverline
