/* The host's log extension. */
#ifndef QUIVERLINE_CLAP_LOG_H
#define QUIVERLINE_CLAP_LOG_H

#include "clap/host.h"

#ifdef __cplusplus
extern "C" {
#endif

static const char CLAP_EXT_LOG[] CLAP_UNUSED = "clap.log";

enum {
  CLAP_LOG_DEBUG = 0,
  CLAP_LOG_INFO = 1,
  CLAP_LOG_WARNING = 2,
  CLAP_LOG_ERROR = 3,
  CLAP_LOG_FATAL = 4,
  /* Reports of the other side breaking the rules. */
  CLAP_LOG_HOST_MISBEHAVING = 5,
  CLAP_LOG_PLUGIN_MISBEHAVING = 6
};
/* Fixed at 32 bits, since C leaves the enum's own underlying type to the compiler. */
typedef int32_t clap_log_severity;

/* Obtained from clap_host.get_extension with CLAP_EXT_LOG, from the plug-in's init onwards; null
   when the host has no log. */
typedef struct clap_host_log {
  /* [thread-safe] */
  void (*log)(const clap_host_t* host, clap_log_severity severity, const char* msg);
} clap_host_log_t;

/* One 8-byte function pointer, so a 32-bit build stops here. */
CLAP_STATIC_ASSERT(sizeof(clap_host_log_t) == 8, "clap_host_log size");

#ifdef __cplusplus
}
#endif

#endif
