/* The posix-fd-support extension: file descriptors watched by the host's loop. */
#ifndef QUIVERLINE_CLAP_POSIX_FD_SUPPORT_H
#define QUIVERLINE_CLAP_POSIX_FD_SUPPORT_H

#include "clap/host.h"
#include "clap/plugin.h"

#ifdef __cplusplus
extern "C" {
#endif

static const char CLAP_EXT_POSIX_FD_SUPPORT[] CLAP_UNUSED = "clap.posix-fd-support";

/* What to watch for, and what happened. */
enum {
  CLAP_POSIX_FD_READ = 1 << 0,
  CLAP_POSIX_FD_WRITE = 1 << 1,
  CLAP_POSIX_FD_ERROR = 1 << 2
};
typedef uint32_t clap_posix_fd_flags_t;

typedef struct clap_plugin_posix_fd_support {
  /* Level-triggered: called again while the condition holds. [main-thread] */
  void (*on_fd)(const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
} clap_plugin_posix_fd_support_t;

typedef struct clap_host_posix_fd_support {
  /* [main-thread] */
  bool (*register_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
  /* [main-thread] */
  bool (*modify_fd)(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
  /* [main-thread] */
  bool (*unregister_fd)(const clap_host_t* host, int fd);
} clap_host_posix_fd_support_t;

CLAP_STATIC_ASSERT(sizeof(clap_plugin_posix_fd_support_t) == 8, "clap_plugin_posix_fd_support size");
CLAP_STATIC_ASSERT(sizeof(clap_host_posix_fd_support_t) == 24, "clap_host_posix_fd_support size");

#ifdef __cplusplus
}
#endif

#endif
