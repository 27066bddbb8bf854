/* The state extension: the plug-in's whole state through the host's streams. */
#ifndef QUIVERLINE_CLAP_STATE_H
#define QUIVERLINE_CLAP_STATE_H

#include "clap/host.h"
#include "clap/plugin.h"
#include "clap/stream.h"

#ifdef __cplusplus
extern "C" {
#endif

static const char CLAP_EXT_STATE[] CLAP_UNUSED = "clap.state";

typedef struct clap_plugin_state {
  /* true once the whole state is written. [main-thread] */
  bool (*save)(const clap_plugin_t* plugin, const clap_ostream_t* stream);
  /* true once the state is restored. [main-thread] */
  bool (*load)(const clap_plugin_t* plugin, const clap_istream_t* stream);
} clap_plugin_state_t;

typedef struct clap_host_state {
  /* The state changed other than through a parameter value. [main-thread] */
  void (*mark_dirty)(const clap_host_t* host);
} clap_host_state_t;

CLAP_STATIC_ASSERT(sizeof(clap_plugin_state_t) == 16, "clap_plugin_state size");
CLAP_STATIC_ASSERT(sizeof(clap_host_state_t) == 8, "clap_host_state size");

#ifdef __cplusplus
}
#endif

#endif
