/* The latency extension. */
#ifndef QUIVERLINE_CLAP_LATENCY_H
#define QUIVERLINE_CLAP_LATENCY_H

#include "clap/host.h"
#include "clap/plugin.h"

#ifdef __cplusplus
extern "C" {
#endif

static const char CLAP_EXT_LATENCY[] CLAP_UNUSED = "clap.latency";

typedef struct clap_plugin_latency {
  /* In samples. [main-thread & (being-activated | active)] */
  uint32_t (*get)(const clap_plugin_t* plugin);
} clap_plugin_latency_t;

typedef struct clap_host_latency {
  /* Only from within activate; an active plug-in asks for a restart instead.
   * [main-thread & being-activated] */
  void (*changed)(const clap_host_t* host);
} clap_host_latency_t;

CLAP_STATIC_ASSERT(sizeof(clap_plugin_latency_t) == 8, "clap_plugin_latency size");
CLAP_STATIC_ASSERT(sizeof(clap_host_latency_t) == 8, "clap_host_latency size");

#ifdef __cplusplus
}
#endif

#endif
