/* What every CLAP declaration header shares: the static assert that works in C11
 * and C++, the export attribute, the format version, ids and string capacities.
 * The layouts asserted in these headers are those of LP64 (x86-64, aarch64): C
 * bool is one byte, pointers, int64_t and double are eight bytes and aligned so. */
#ifndef QUIVERLINE_CLAP_TYPES_H
#define QUIVERLINE_CLAP_TYPES_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
#define CLAP_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define CLAP_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Extension ids and feature strings are header constants; a translation unit
 * uses only a few of them. */
#define CLAP_UNUSED __attribute__((unused))

/* The one symbol a CLAP library exports. */
#define CLAP_EXPORT __attribute__((visibility("default")))

CLAP_STATIC_ASSERT(sizeof(void*) == 8 && sizeof(double) == 8 && sizeof(bool) == 1,
                   "the asserted layouts are those of LP64");

typedef struct clap_version {
  uint32_t major;
  uint32_t minor;
  uint32_t revision;
} clap_version_t;

/* The revision of the format these declarations follow. Hosts accept any 1.x. */
#define CLAP_VERSION_MAJOR 1
#define CLAP_VERSION_MINOR 2
#define CLAP_VERSION_REVISION 0
#define CLAP_VERSION_INIT \
  { (uint32_t)CLAP_VERSION_MAJOR, (uint32_t)CLAP_VERSION_MINOR, (uint32_t)CLAP_VERSION_REVISION }

/* Versions 0.x were development releases with no stable ABI. */
static inline bool clap_version_is_compatible(clap_version_t v) { return v.major >= 1; }

typedef uint32_t clap_id;
#define CLAP_INVALID_ID UINT32_MAX

/* Capacities, terminating zero included, of the fixed text fields in records. */
enum {
  CLAP_NAME_SIZE = 256, /* names shown to the user */
  CLAP_PATH_SIZE = 1024 /* '/'-separated module paths; not file paths */
};

/* Beat and second positions in fixed point: value * 2^31. */
typedef int64_t clap_beattime;
typedef int64_t clap_sectime;
#define CLAP_BEATTIME_FACTOR (INT64_C(1) << 31)
#define CLAP_SECTIME_FACTOR (INT64_C(1) << 31)

CLAP_STATIC_ASSERT(sizeof(clap_version_t) == 12, "clap_version size");
CLAP_STATIC_ASSERT(offsetof(clap_version_t, minor) == 4, "clap_version.minor");
CLAP_STATIC_ASSERT(offsetof(clap_version_t, revision) == 8, "clap_version.revision");

#ifdef __cplusplus
}
#endif

#endif
