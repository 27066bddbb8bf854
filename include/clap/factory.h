/* The plug-in factory that clap_entry.get_factory hands out for its id. */
#ifndef QUIVERLINE_CLAP_FACTORY_H
#define QUIVERLINE_CLAP_FACTORY_H

#include "clap/host.h"
#include "clap/plugin.h"

#ifdef __cplusplus
extern "C" {
#endif

static const char CLAP_PLUGIN_FACTORY_ID[] CLAP_UNUSED = "clap.plugin-factory";

/* Every function is [thread-safe]. */
typedef struct clap_plugin_factory {
  uint32_t (*get_plugin_count)(const struct clap_plugin_factory* factory);
  /* Null on a bad index; the descriptor lives until the entry's deinit. */
  const clap_plugin_descriptor_t* (*get_plugin_descriptor)(const struct clap_plugin_factory* factory,
                                                           uint32_t index);
  /* Null on an unknown id or failure. The host pointer stays valid until the
   * instance's destroy returns; the plug-in may not call the host from here. */
  const clap_plugin_t* (*create_plugin)(const struct clap_plugin_factory* factory, const clap_host_t* host,
                                        const char* plugin_id);
} clap_plugin_factory_t;

CLAP_STATIC_ASSERT(sizeof(clap_plugin_factory_t) == 24, "clap_plugin_factory size");
CLAP_STATIC_ASSERT(offsetof(clap_plugin_factory_t, create_plugin) == 16, "clap_plugin_factory.create_plugin");

#ifdef __cplusplus
}
#endif

#endif
