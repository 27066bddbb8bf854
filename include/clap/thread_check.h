/* The host's thread-check extension: which symbolic thread the caller is on. */
#ifndef QUIVERLINE_CLAP_THREAD_CHECK_H
#define QUIVERLINE_CLAP_THREAD_CHECK_H

#include "clap/host.h"

#ifdef __cplusplus
extern "C" {
#endif

static const char CLAP_EXT_THREAD_CHECK[] CLAP_UNUSED = "clap.thread-check";

typedef struct clap_host_thread_check {
  /* [thread-safe] */
  bool (*is_main_thread)(const clap_host_t* host);
  /* [thread-safe] */
  bool (*is_audio_thread)(const clap_host_t* host);
} clap_host_thread_check_t;

CLAP_STATIC_ASSERT(sizeof(clap_host_thread_check_t) == 16, "clap_host_thread_check size");

#ifdef __cplusplus
}
#endif

#endif
