/* The timer-support extension: periodic main-thread ticks from the host's loop. */
#ifndef QUIVERLINE_CLAP_TIMER_SUPPORT_H
#define QUIVERLINE_CLAP_TIMER_SUPPORT_H

#include "clap/host.h"
#include "clap/plugin.h"

#ifdef __cplusplus
extern "C" {
#endif

static const char CLAP_EXT_TIMER_SUPPORT[] CLAP_UNUSED = "clap.timer-support";

typedef struct clap_plugin_timer_support {
  /* [main-thread] */
  void (*on_timer)(const clap_plugin_t* plugin, clap_id timer_id);
} clap_plugin_timer_support_t;

typedef struct clap_host_timer_support {
  /* The host may lengthen a short period; 30 Hz should be granted. [main-thread] */
  bool (*register_timer)(const clap_host_t* host, uint32_t period_ms, clap_id* timer_id);
  /* [main-thread] */
  bool (*unregister_timer)(const clap_host_t* host, clap_id timer_id);
} clap_host_timer_support_t;

CLAP_STATIC_ASSERT(sizeof(clap_plugin_timer_support_t) == 8, "clap_plugin_timer_support size");
CLAP_STATIC_ASSERT(sizeof(clap_host_timer_support_t) == 16, "clap_host_timer_support size");

#ifdef __cplusplus
}
#endif

#endif
