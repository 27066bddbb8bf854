/* The audio-ports extension: the plug-in's audio inputs and outputs. Without it a
 * plug-in has no audio ports. Ports change only while the plug-in is inactive. */
#ifndef QUIVERLINE_CLAP_AUDIO_PORTS_H
#define QUIVERLINE_CLAP_AUDIO_PORTS_H

#include "clap/plugin.h"

#ifdef __cplusplus
extern "C" {
#endif

static const char CLAP_EXT_AUDIO_PORTS[] CLAP_UNUSED = "clap.audio-ports";
/* clap_audio_port_info.port_type values */
static const char CLAP_PORT_MONO[] CLAP_UNUSED = "mono";
static const char CLAP_PORT_STEREO[] CLAP_UNUSED = "stereo";

/* clap_audio_port_info.flags. 32-bit audio is always supported. */
enum {
  CLAP_AUDIO_PORT_IS_MAIN = 1 << 0, /* the one main input or output, at index 0 */
  CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,
  CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2,
  /* All ports with this flag use the same sample size. */
  CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3
};

typedef struct clap_audio_port_info {
  clap_id id; /* stable; input and output ids may overlap */
  char name[CLAP_NAME_SIZE];
  uint32_t flags;
  uint32_t channel_count;
  const char* port_type; /* CLAP_PORT_STEREO, ...; null or empty: unspecified */
  /* The port of the other direction that may share this port's buffers, or
   * CLAP_INVALID_ID. */
  clap_id in_place_pair;
} clap_audio_port_info_t;

typedef struct clap_plugin_audio_ports {
  /* [main-thread] */
  uint32_t (*count)(const clap_plugin_t* plugin, bool is_input);
  /* [main-thread] */
  bool (*get)(const clap_plugin_t* plugin, uint32_t index, bool is_input, clap_audio_port_info_t* info);
} clap_plugin_audio_ports_t;

CLAP_STATIC_ASSERT(sizeof(clap_audio_port_info_t) == 288, "clap_audio_port_info size");
CLAP_STATIC_ASSERT(offsetof(clap_audio_port_info_t, name) == 4, "clap_audio_port_info.name");
CLAP_STATIC_ASSERT(offsetof(clap_audio_port_info_t, flags) == 260, "clap_audio_port_info.flags");
CLAP_STATIC_ASSERT(offsetof(clap_audio_port_info_t, channel_count) == 264, "clap_audio_port_info.channel_count");
CLAP_STATIC_ASSERT(offsetof(clap_audio_port_info_t, port_type) == 272, "clap_audio_port_info.port_type");
CLAP_STATIC_ASSERT(offsetof(clap_audio_port_info_t, in_place_pair) == 280, "clap_audio_port_info.in_place_pair");
CLAP_STATIC_ASSERT(sizeof(clap_plugin_audio_ports_t) == 16, "clap_plugin_audio_ports size");

#ifdef __cplusplus
}
#endif

#endif
