/* The render extension: whether the host renders in real time or offline. */
#ifndef QUIVERLINE_CLAP_RENDER_H
#define QUIVERLINE_CLAP_RENDER_H

#include "clap/plugin.h"

#ifdef __cplusplus
extern "C" {
#endif

static const char CLAP_EXT_RENDER[] CLAP_UNUSED = "clap.render";

enum {
  CLAP_RENDER_REALTIME = 0, /* the default */
  CLAP_RENDER_OFFLINE = 1
};
typedef int32_t clap_plugin_render_mode;

typedef struct clap_plugin_render {
  /* true for a plug-in that can only run in real time. [main-thread] */
  bool (*has_hard_realtime_requirement)(const clap_plugin_t* plugin);
  /* true when the mode could be applied. [main-thread] */
  bool (*set)(const clap_plugin_t* plugin, clap_plugin_render_mode mode);
} clap_plugin_render_t;

CLAP_STATIC_ASSERT(sizeof(clap_plugin_render_t) == 16, "clap_plugin_render size");

#ifdef __cplusplus
}
#endif

#endif
