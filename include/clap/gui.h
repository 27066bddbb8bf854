/* The gui extension: the plug-in's window, embedded in a host window or floating,
 * and the host's side for the window's requests. */
#ifndef QUIVERLINE_CLAP_GUI_H
#define QUIVERLINE_CLAP_GUI_H

#include "clap/host.h"
#include "clap/plugin.h"

#ifdef __cplusplus
extern "C" {
#endif

static const char CLAP_EXT_GUI[] CLAP_UNUSED = "clap.gui";

/* Window APIs. X11 sizes are physical pixels and take set_scale. */
static const char CLAP_WINDOW_API_X11[] CLAP_UNUSED = "x11";
static const char CLAP_WINDOW_API_WAYLAND[] CLAP_UNUSED = "wayland";
static const char CLAP_WINDOW_API_WIN32[] CLAP_UNUSED = "win32";
static const char CLAP_WINDOW_API_COCOA[] CLAP_UNUSED = "cocoa";

typedef unsigned long clap_xwnd; /* an X11 Window */

typedef struct clap_window {
  const char* api; /* one of CLAP_WINDOW_API_* */
  union {
    void* cocoa;
    void* uikit;
    clap_xwnd x11;
    void* win32;
    void* ptr;
  };
} clap_window_t;

typedef struct clap_gui_resize_hints {
  bool can_resize_horizontally;
  bool can_resize_vertically;
  bool preserve_aspect_ratio; /* with both directions resizable */
  uint32_t aspect_ratio_width;
  uint32_t aspect_ratio_height;
} clap_gui_resize_hints_t;

/* Every call is [main-thread]; those marked !floating only for an embedded window. */
typedef struct clap_plugin_gui {
  bool (*is_api_supported)(const clap_plugin_t* plugin, const char* api, bool is_floating);
  /* Points *api at one of the constants above. */
  bool (*get_preferred_api)(const clap_plugin_t* plugin, const char** api, bool* is_floating);
  /* Allocates the window, not yet shown; embedded windows then get set_parent. */
  bool (*create)(const clap_plugin_t* plugin, const char* api, bool is_floating);
  void (*destroy)(const clap_plugin_t* plugin);
  /* 2 is 200 %. false: ignored or not applicable. */
  bool (*set_scale)(const clap_plugin_t* plugin, double scale);
  /* Only after create. */
  bool (*get_size)(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
  /* [!floating] */
  bool (*can_resize)(const clap_plugin_t* plugin);
  /* [!floating] */
  bool (*get_resize_hints)(const clap_plugin_t* plugin, clap_gui_resize_hints_t* hints);
  /* The nearest usable size, without resizing. [!floating] */
  bool (*adjust_size)(const clap_plugin_t* plugin, uint32_t* width, uint32_t* height);
  /* [!floating] */
  bool (*set_size)(const clap_plugin_t* plugin, uint32_t width, uint32_t height);
  /* [!floating] */
  bool (*set_parent)(const clap_plugin_t* plugin, const clap_window_t* window);
  /* [floating] */
  bool (*set_transient)(const clap_plugin_t* plugin, const clap_window_t* window);
  /* [floating] */
  void (*suggest_title)(const clap_plugin_t* plugin, const char* title);
  bool (*show)(const clap_plugin_t* plugin);
  /* Hides without freeing. */
  bool (*hide)(const clap_plugin_t* plugin);
} clap_plugin_gui_t;

typedef struct clap_host_gui {
  /* [thread-safe & !floating] */
  void (*resize_hints_changed)(const clap_host_t* host);
  /* true: the host took the new size and calls no set_size for it. Off the main
   * thread true only acknowledges the request. [thread-safe & !floating] */
  bool (*request_resize)(const clap_host_t* host, uint32_t width, uint32_t height);
  /* [thread-safe] */
  bool (*request_show)(const clap_host_t* host);
  /* [thread-safe] */
  bool (*request_hide)(const clap_host_t* host);
  /* The window was closed or lost; with was_destroyed the host calls the plug-in's
   * destroy to acknowledge it. [thread-safe] */
  void (*closed)(const clap_host_t* host, bool was_destroyed);
} clap_host_gui_t;

CLAP_STATIC_ASSERT(sizeof(clap_window_t) == 16, "clap_window size");
CLAP_STATIC_ASSERT(offsetof(clap_window_t, x11) == 8, "clap_window.x11");
CLAP_STATIC_ASSERT(sizeof(clap_xwnd) == 8, "clap_xwnd size");
CLAP_STATIC_ASSERT(sizeof(clap_gui_resize_hints_t) == 12, "clap_gui_resize_hints size");
CLAP_STATIC_ASSERT(offsetof(clap_gui_resize_hints_t, preserve_aspect_ratio) == 2,
                   "clap_gui_resize_hints.preserve_aspect_ratio");
CLAP_STATIC_ASSERT(offsetof(clap_gui_resize_hints_t, aspect_ratio_width) == 4,
                   "clap_gui_resize_hints.aspect_ratio_width");
CLAP_STATIC_ASSERT(offsetof(clap_gui_resize_hints_t, aspect_ratio_height) == 8,
                   "clap_gui_resize_hints.aspect_ratio_height");
CLAP_STATIC_ASSERT(sizeof(clap_plugin_gui_t) == 15 * 8, "clap_plugin_gui has 15 functions");
CLAP_STATIC_ASSERT(offsetof(clap_plugin_gui_t, set_scale) == 4 * 8, "clap_plugin_gui.set_scale");
CLAP_STATIC_ASSERT(offsetof(clap_plugin_gui_t, set_parent) == 10 * 8, "clap_plugin_gui.set_parent");
CLAP_STATIC_ASSERT(offsetof(clap_plugin_gui_t, show) == 13 * 8, "clap_plugin_gui.show");
CLAP_STATIC_ASSERT(sizeof(clap_host_gui_t) == 5 * 8, "clap_host_gui has 5 functions");
CLAP_STATIC_ASSERT(offsetof(clap_host_gui_t, closed) == 4 * 8, "clap_host_gui.closed");

#ifdef __cplusplus
}
#endif

#endif
