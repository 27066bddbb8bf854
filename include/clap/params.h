/* The params extension: the plug-in's parameters in plain values, and the host's
 * side for the plug-in's notifications. */
#ifndef QUIVERLINE_CLAP_PARAMS_H
#define QUIVERLINE_CLAP_PARAMS_H

#include "clap/host.h"
#include "clap/plugin.h"

#ifdef __cplusplus
extern "C" {
#endif

static const char CLAP_EXT_PARAMS[] CLAP_UNUSED = "clap.params";

/* clap_param_info.flags */
enum {
  CLAP_PARAM_IS_STEPPED = 1 << 0, /* integer values; a host value is truncated */
  CLAP_PARAM_IS_PERIODIC = 1 << 1,
  CLAP_PARAM_IS_HIDDEN = 1 << 2,
  CLAP_PARAM_IS_READONLY = 1 << 3,
  CLAP_PARAM_IS_BYPASS = 1 << 4, /* implies stepped; 0 off, 1 on */
  CLAP_PARAM_IS_AUTOMATABLE = 1 << 5,
  CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1 << 6,
  CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1 << 7,
  CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1 << 8,
  CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1 << 9,
  CLAP_PARAM_IS_MODULATABLE = 1 << 10,
  CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1 << 11,
  CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1 << 12,
  CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1 << 13,
  CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1 << 14,
  CLAP_PARAM_REQUIRES_PROCESS = 1 << 15, /* changes go through process while active */
  CLAP_PARAM_IS_ENUM = 1 << 16           /* needs IS_STEPPED; every value has a text */
};
typedef uint32_t clap_param_info_flags;

typedef struct clap_param_info {
  clap_id id; /* stable for ever */
  clap_param_info_flags flags;
  /* Handed back in the host's events for this parameter (or null); valid until a
   * rescan with CLAP_PARAM_RESCAN_ALL or destroy. */
  void* cookie;
  char name[CLAP_NAME_SIZE];
  char module[CLAP_PATH_SIZE]; /* '/'-separated group path, may be empty */
  double min_value;            /* plain values, finite */
  double max_value;
  double default_value; /* within [min_value, max_value] */
} clap_param_info_t;

typedef struct clap_plugin_params {
  /* [main-thread] */
  uint32_t (*count)(const clap_plugin_t* plugin);
  /* [main-thread] */
  bool (*get_info)(const clap_plugin_t* plugin, uint32_t param_index, clap_param_info_t* param_info);
  /* [main-thread] */
  bool (*get_value)(const clap_plugin_t* plugin, clap_id param_id, double* out_value);
  /* A zero-terminated UTF-8 text for value, within out_buffer_capacity bytes. [main-thread] */
  bool (*value_to_text)(const clap_plugin_t* plugin, clap_id param_id, double value, char* out_buffer,
                        uint32_t out_buffer_capacity);
  /* [main-thread] */
  bool (*text_to_value)(const clap_plugin_t* plugin, clap_id param_id, const char* param_value_text,
                        double* out_value);
  /* Parameter events in and out with no audio; never concurrent with process.
   * [active ? audio-thread : main-thread] */
  void (*flush)(const clap_plugin_t* plugin, const clap_input_events_t* in, const clap_output_events_t* out);
} clap_plugin_params_t;

/* clap_host_params.rescan flags */
enum {
  CLAP_PARAM_RESCAN_VALUES = 1 << 0, /* values changed (a preset); not recorded as automation */
  CLAP_PARAM_RESCAN_TEXT = 1 << 1,   /* value texts changed */
  CLAP_PARAM_RESCAN_INFO = 1 << 2,   /* names, modules, periodic or hidden flags changed */
  CLAP_PARAM_RESCAN_ALL = 1 << 3     /* anything else; only while inactive */
};
typedef uint32_t clap_param_rescan_flags;

/* clap_host_params.clear flags */
enum {
  CLAP_PARAM_CLEAR_ALL = 1 << 0,
  CLAP_PARAM_CLEAR_AUTOMATIONS = 1 << 1,
  CLAP_PARAM_CLEAR_MODULATIONS = 1 << 2
};
typedef uint32_t clap_param_clear_flags;

typedef struct clap_host_params {
  /* [main-thread] */
  void (*rescan)(const clap_host_t* host, clap_param_rescan_flags flags);
  /* [main-thread] */
  void (*clear)(const clap_host_t* host, clap_id param_id, clap_param_clear_flags flags);
  /* Asks for a process or flush call soon. [thread-safe & !audio-thread] */
  void (*request_flush)(const clap_host_t* host);
} clap_host_params_t;

CLAP_STATIC_ASSERT(sizeof(clap_param_info_t) == 1320, "clap_param_info size");
CLAP_STATIC_ASSERT(offsetof(clap_param_info_t, flags) == 4, "clap_param_info.flags");
CLAP_STATIC_ASSERT(offsetof(clap_param_info_t, cookie) == 8, "clap_param_info.cookie");
CLAP_STATIC_ASSERT(offsetof(clap_param_info_t, name) == 16, "clap_param_info.name");
CLAP_STATIC_ASSERT(offsetof(clap_param_info_t, module) == 272, "clap_param_info.module");
CLAP_STATIC_ASSERT(offsetof(clap_param_info_t, min_value) == 1296, "clap_param_info.min_value");
CLAP_STATIC_ASSERT(offsetof(clap_param_info_t, max_value) == 1304, "clap_param_info.max_value");
CLAP_STATIC_ASSERT(offsetof(clap_param_info_t, default_value) == 1312, "clap_param_info.default_value");
CLAP_STATIC_ASSERT(sizeof(clap_plugin_params_t) == 48, "clap_plugin_params size");
CLAP_STATIC_ASSERT(offsetof(clap_plugin_params_t, flush) == 40, "clap_plugin_params.flush");
CLAP_STATIC_ASSERT(sizeof(clap_host_params_t) == 24, "clap_host_params size");
CLAP_STATIC_ASSERT(offsetof(clap_host_params_t, request_flush) == 16, "clap_host_params.request_flush");

#ifdef __cplusplus
}
#endif

#endif
