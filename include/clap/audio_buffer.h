/* One audio port's buffers in a process call. */
#ifndef QUIVERLINE_CLAP_AUDIO_BUFFER_H
#define QUIVERLINE_CLAP_AUDIO_BUFFER_H

#include "clap/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_audio_buffer {
  /* One of the two is set: 32-bit unless the port offers 64-bit and the host
   * chose it. Each points at channel_count channel pointers. */
  float** data32;
  double** data64;
  uint32_t channel_count;
  uint32_t latency; /* to or from the audio interface */
  /* Bit c set: every sample of channel c equals its first. A hint only: the
   * samples are there all the same. */
  uint64_t constant_mask;
} clap_audio_buffer_t;

CLAP_STATIC_ASSERT(sizeof(clap_audio_buffer_t) == 32, "clap_audio_buffer size");
CLAP_STATIC_ASSERT(offsetof(clap_audio_buffer_t, data64) == 8, "clap_audio_buffer.data64");
CLAP_STATIC_ASSERT(offsetof(clap_audio_buffer_t, channel_count) == 16, "clap_audio_buffer.channel_count");
CLAP_STATIC_ASSERT(offsetof(clap_audio_buffer_t, latency) == 20, "clap_audio_buffer.latency");
CLAP_STATIC_ASSERT(offsetof(clap_audio_buffer_t, constant_mask) == 24, "clap_audio_buffer.constant_mask");

#ifdef __cplusplus
}
#endif

#endif
