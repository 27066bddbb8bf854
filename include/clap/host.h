/* clap_host: what the host hands to each plug-in instance it creates. */
#ifndef QUIVERLINE_CLAP_HOST_H
#define QUIVERLINE_CLAP_HOST_H

#include "clap/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_host {
  clap_version_t clap_version; /* CLAP_VERSION_INIT */
  void* host_data;             /* the host's own */
  const char* name;            /* mandatory */
  const char* vendor;
  const char* url;
  const char* version; /* mandatory */
  /* The host's extension with this id, or null; valid until after the instance's
   * destroy. Not before the plug-in's init. [thread-safe] */
  const void* (*get_extension)(const struct clap_host* host, const char* extension_id);
  /* Asks for deactivate and activate again, perhaps later. [thread-safe] */
  void (*request_restart)(const struct clap_host* host);
  /* Asks to activate and start processing. [thread-safe] */
  void (*request_process)(const struct clap_host* host);
  /* Asks for one on_main_thread call on the main thread soon. [thread-safe] */
  void (*request_callback)(const struct clap_host* host);
} clap_host_t;

CLAP_STATIC_ASSERT(sizeof(clap_host_t) == 88, "clap_host size");
CLAP_STATIC_ASSERT(offsetof(clap_host_t, host_data) == 16, "clap_host.host_data");
CLAP_STATIC_ASSERT(offsetof(clap_host_t, name) == 24, "clap_host.name");
CLAP_STATIC_ASSERT(offsetof(clap_host_t, version) == 48, "clap_host.version");
CLAP_STATIC_ASSERT(offsetof(clap_host_t, get_extension) == 56, "clap_host.get_extension");
CLAP_STATIC_ASSERT(offsetof(clap_host_t, request_callback) == 80, "clap_host.request_callback");

#ifdef __cplusplus
}
#endif

#endif
