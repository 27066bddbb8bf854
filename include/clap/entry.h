/* clap_entry: the library's one exported symbol, a table of three functions. */
#ifndef QUIVERLINE_CLAP_ENTRY_H
#define QUIVERLINE_CLAP_ENTRY_H

#include "clap/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_plugin_entry {
  clap_version_t clap_version; /* CLAP_VERSION_INIT */
  /* Called before anything else, with the path of the .clap file; false leaves the
   * library uninitialised and the host calls nothing more. Hosts pair every true
   * init with one deinit, yet a library must survive repeated calls of either. Not
   * concurrent with any other call into the library. */
  bool (*init)(const char* plugin_path);
  /* Undoes init; afterwards only init may be called again. */
  void (*deinit)(void);
  /* The factory with this id, or null; owned by the library. [thread-safe] */
  const void* (*get_factory)(const char* factory_id);
} clap_plugin_entry_t;

CLAP_STATIC_ASSERT(sizeof(clap_plugin_entry_t) == 40, "clap_plugin_entry size");
CLAP_STATIC_ASSERT(offsetof(clap_plugin_entry_t, init) == 16, "clap_plugin_entry.init");
CLAP_STATIC_ASSERT(offsetof(clap_plugin_entry_t, deinit) == 24, "clap_plugin_entry.deinit");
CLAP_STATIC_ASSERT(offsetof(clap_plugin_entry_t, get_factory) == 32, "clap_plugin_entry.get_factory");

/* The name a host looks the table up by. */
#define CLAP_ENTRY_SYMBOL "clap_entry"

#ifdef __cplusplus
}
#endif

#endif
