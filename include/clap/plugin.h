/* The plug-in descriptor and the instance table, with the thread and state each
 * call may come in: [main-thread], [audio-thread], [thread-safe]; "active" is
 * between activate and deactivate, "processing" between start_processing and
 * stop_processing. */
#ifndef QUIVERLINE_CLAP_PLUGIN_H
#define QUIVERLINE_CLAP_PLUGIN_H

#include "clap/process.h"
#include "clap/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_plugin_descriptor {
  clap_version_t clap_version; /* CLAP_VERSION_INIT */
  const char* id;              /* mandatory, reverse-domain style, stable */
  const char* name;            /* mandatory */
  const char* vendor;
  const char* url;
  const char* manual_url;
  const char* support_url;
  const char* version; /* MAJOR(.MINOR(.REVISION)?)? */
  const char* description;
  /* Null-terminated list of feature strings (plugin_features.h). */
  const char* const* features;
} clap_plugin_descriptor_t;

typedef struct clap_plugin {
  const clap_plugin_descriptor_t* desc;
  void* plugin_data; /* the plug-in's own */
  /* First call after create_plugin; host extensions are reachable from here on.
   * false: the host destroys the instance. [main-thread] */
  bool (*init)(const struct clap_plugin* plugin);
  /* [main-thread & !active] */
  void (*destroy)(const struct clap_plugin* plugin);
  /* Frame counts of later process calls lie in [min, max], within [1, INT32_MAX];
   * latency and ports stay fixed until deactivate. [main-thread & !active] */
  bool (*activate)(const struct clap_plugin* plugin, double sample_rate, uint32_t min_frames_count,
                   uint32_t max_frames_count);
  /* [main-thread & active] */
  void (*deactivate)(const struct clap_plugin* plugin);
  /* [audio-thread & active & !processing] */
  bool (*start_processing)(const struct clap_plugin* plugin);
  /* [audio-thread & active & processing] */
  void (*stop_processing)(const struct clap_plugin* plugin);
  /* Clears buffers and processing state, keeps parameter values. [audio-thread & active] */
  void (*reset)(const struct clap_plugin* plugin);
  /* [audio-thread & active & processing] */
  clap_process_status (*process)(const struct clap_plugin* plugin, const clap_process_t* process);
  /* The plug-in's extension with this id, or null; valid until destroy. Not
   * before init. [thread-safe] */
  const void* (*get_extension)(const struct clap_plugin* plugin, const char* id);
  /* The answer to the host's request_callback. [main-thread] */
  void (*on_main_thread)(const struct clap_plugin* plugin);
} clap_plugin_t;

CLAP_STATIC_ASSERT(sizeof(clap_plugin_descriptor_t) == 88, "clap_plugin_descriptor size");
CLAP_STATIC_ASSERT(offsetof(clap_plugin_descriptor_t, id) == 16, "clap_plugin_descriptor.id");
CLAP_STATIC_ASSERT(offsetof(clap_plugin_descriptor_t, name) == 24, "clap_plugin_descriptor.name");
CLAP_STATIC_ASSERT(offsetof(clap_plugin_descriptor_t, vendor) == 32, "clap_plugin_descriptor.vendor");
CLAP_STATIC_ASSERT(offsetof(clap_plugin_descriptor_t, version) == 64, "clap_plugin_descriptor.version");
CLAP_STATIC_ASSERT(offsetof(clap_plugin_descriptor_t, description) == 72, "clap_plugin_descriptor.description");
CLAP_STATIC_ASSERT(offsetof(clap_plugin_descriptor_t, features) == 80, "clap_plugin_descriptor.features");

CLAP_STATIC_ASSERT(sizeof(clap_plugin_t) == 96, "clap_plugin size");
CLAP_STATIC_ASSERT(offsetof(clap_plugin_t, init) == 16, "clap_plugin.init");
CLAP_STATIC_ASSERT(offsetof(clap_plugin_t, activate) == 32, "clap_plugin.activate");
CLAP_STATIC_ASSERT(offsetof(clap_plugin_t, start_processing) == 48, "clap_plugin.start_processing");
CLAP_STATIC_ASSERT(offsetof(clap_plugin_t, reset) == 64, "clap_plugin.reset");
CLAP_STATIC_ASSERT(offsetof(clap_plugin_t, process) == 72, "clap_plugin.process");
CLAP_STATIC_ASSERT(offsetof(clap_plugin_t, get_extension) == 80, "clap_plugin.get_extension");
CLAP_STATIC_ASSERT(offsetof(clap_plugin_t, on_main_thread) == 88, "clap_plugin.on_main_thread");

#ifdef __cplusplus
}
#endif

#endif
