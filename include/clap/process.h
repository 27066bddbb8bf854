/* The record of one process call and what the call answers. */
#ifndef QUIVERLINE_CLAP_PROCESS_H
#define QUIVERLINE_CLAP_PROCESS_H

#include "clap/audio_buffer.h"
#include "clap/events.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  CLAP_PROCESS_ERROR = 0,                 /* failed: the host discards the output */
  CLAP_PROCESS_CONTINUE = 1,              /* keep processing */
  CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2, /* keep processing while the output is not silent */
  CLAP_PROCESS_TAIL = 3,                  /* keep processing as the tail extension says */
  CLAP_PROCESS_SLEEP = 4                  /* nothing to do until the next event or input change */
};
typedef int32_t clap_process_status;

/* Everything it points at is valid until process returns. */
typedef struct clap_process {
  /* Samples since some start, or -1; grows by at least frames_count per call. */
  int64_t steady_time;
  uint32_t frames_count;
  const clap_event_transport_t* transport; /* null for a free-running host */
  /* One buffer per port, indexed as the audio-ports extension lists them. */
  const clap_audio_buffer_t* audio_inputs;
  clap_audio_buffer_t* audio_outputs;
  uint32_t audio_inputs_count;
  uint32_t audio_outputs_count;
  const clap_input_events_t* in_events;
  const clap_output_events_t* out_events;
} clap_process_t;

CLAP_STATIC_ASSERT(sizeof(clap_process_t) == 64, "clap_process size");
CLAP_STATIC_ASSERT(offsetof(clap_process_t, frames_count) == 8, "clap_process.frames_count");
CLAP_STATIC_ASSERT(offsetof(clap_process_t, transport) == 16, "clap_process.transport");
CLAP_STATIC_ASSERT(offsetof(clap_process_t, audio_inputs) == 24, "clap_process.audio_inputs");
CLAP_STATIC_ASSERT(offsetof(clap_process_t, audio_outputs) == 32, "clap_process.audio_outputs");
CLAP_STATIC_ASSERT(offsetof(clap_process_t, audio_inputs_count) == 40, "clap_process.audio_inputs_count");
CLAP_STATIC_ASSERT(offsetof(clap_process_t, audio_outputs_count) == 44, "clap_process.audio_outputs_count");
CLAP_STATIC_ASSERT(offsetof(clap_process_t, in_events) == 48, "clap_process.in_events");
CLAP_STATIC_ASSERT(offsetof(clap_process_t, out_events) == 56, "clap_process.out_events");

#ifdef __cplusplus
}
#endif

#endif
