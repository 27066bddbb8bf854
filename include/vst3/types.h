/* Scalar types, result codes and the small helpers every declaration header
 * shares: a static assert that works in C11 and C++, the IID byte builder and
 * the IID comparison. */
#ifndef QUIVERLINE_VST3_TYPES_H
#define QUIVERLINE_VST3_TYPES_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
#define VST3_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define VST3_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* IIDs are header constants; most translation units use only a few of them. */
#define VST3_UNUSED __attribute__((unused))

/* An interface ID is declared as four 32-bit numbers. On Linux each number is
 * stored most significant byte first, so the 16 bytes read like the 32 hex
 * digits written left to right. */
#define VST3_IID_BYTES_(n) \
  (char)(((n) >> 24) & 0xFF), (char)(((n) >> 16) & 0xFF), (char)(((n) >> 8) & 0xFF), (char)((n) & 0xFF)
#define VST3_IID(a, b, c, d) \
  { VST3_IID_BYTES_(a), VST3_IID_BYTES_(b), VST3_IID_BYTES_(c), VST3_IID_BYTES_(d) }

/* Scalar types under their VST3 names. char16 is uint16_t in C and C++ alike so
 * that both sides of the bridge see the same field and parameter types. */
typedef int32_t tresult;
typedef uint8_t TBool; /* 0 = false, anything else = true; never C bool in records */
typedef char char8;
typedef uint16_t char16;
typedef char16 String128[128]; /* 128 UTF-16 units including the terminating 0 */
typedef char TUID[16];
typedef const char* FIDString;
typedef uint32_t ParamID;
typedef double ParamValue;
typedef int64_t TSamples;
typedef double TQuarterNotes;
typedef double SampleRate;
typedef float Sample32;
typedef double Sample64;
typedef uint64_t SpeakerArrangement;
typedef uint64_t Speaker;
typedef int32_t MediaType;
typedef int32_t BusDirection;
typedef int32_t BusType;
typedef int32_t IoMode;
typedef int32_t UnitID;
typedef int32_t ProgramListID;
typedef int16_t CtrlNumber;
typedef int64_t TSize;
typedef int32_t UCoord;
typedef uint32_t NoteExpressionTypeID;
typedef uint64_t TimerInterval; /* milliseconds */
typedef int FileDescriptor;

VST3_STATIC_ASSERT(sizeof(String128) == 256, "String128 is 256 bytes");
VST3_STATIC_ASSERT(sizeof(TUID) == 16, "TUID is 16 bytes");

/* Result codes on Linux: small integers, not COM HRESULTs. A "yes" answer is
 * kVst3ResultTrue (0), a "no" answer kVst3ResultFalse (1). */
enum {
  kVst3NoInterface = -1,
  kVst3ResultOk = 0,
  kVst3ResultTrue = 0,
  kVst3ResultFalse = 1,
  kVst3InvalidArgument = 2,
  kVst3NotImplemented = 3,
  kVst3InternalError = 4,
  kVst3NotInitialized = 5,
  kVst3OutOfMemory = 6
};

/* IIDs and class IDs compare as 16 raw bytes. Returns nonzero when equal. */
static inline int vst3_iid_equal(const void* a, const void* b) { return memcmp(a, b, 16) == 0; }

#ifdef __cplusplus
}
#endif

#endif
