/* The byte streams of state save and load. Either side may move fewer bytes than
 * asked in one call, so a reader and a writer loop until done. */
#ifndef QUIVERLINE_CLAP_STREAM_H
#define QUIVERLINE_CLAP_STREAM_H

#include "clap/types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct clap_istream {
  void* ctx; /* the host's own */
  /* Bytes read, 0 at the end of the stream, -1 on a read error. */
  int64_t (*read)(const struct clap_istream* stream, void* buffer, uint64_t size);
} clap_istream_t;

typedef struct clap_ostream {
  void* ctx; /* the host's own */
  /* Bytes written, -1 on a write error. */
  int64_t (*write)(const struct clap_ostream* stream, const void* buffer, uint64_t size);
} clap_ostream_t;

CLAP_STATIC_ASSERT(sizeof(clap_istream_t) == 16, "clap_istream size");
CLAP_STATIC_ASSERT(offsetof(clap_istream_t, read) == 8, "clap_istream.read");
CLAP_STATIC_ASSERT(sizeof(clap_ostream_t) == 16, "clap_ostream size");
CLAP_STATIC_ASSERT(offsetof(clap_ostream_t, write) == 8, "clap_ostream.write");

#ifdef __cplusplus
}
#endif

#endif
