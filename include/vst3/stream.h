/* IBStream and ISizeableStream: the byte streams that carry saved state. */
#ifndef QUIVERLINE_VST3_STREAM_H
#define QUIVERLINE_VST3_STREAM_H

#include "vst3/funknown.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares a byte stream with a movable position, and a companion interface for its total size.
   Code that saves or loads state works through read and write, and uses seek and tell to move
   around. The size methods are in a separate table under a separate ID, so a caller holding an
   IBStream has to query for them and cope with a refusal. */
static const char Vst3IID_IBStream[16] VST3_UNUSED = VST3_IID(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
static const char Vst3IID_ISizeableStream[16] VST3_UNUSED = VST3_IID(0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F);

/* IBStream.seek modes */
enum { kVst3IBSeekSet = 0, kVst3IBSeekCur = 1, kVst3IBSeekEnd = 2 };

/* Byte counts are signed 32-bit while positions are 64-bit, so one call moves at most 2147483647
   bytes and larger data needs several calls. */
typedef struct Vst3IBStreamVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* The count out-pointers may be NULL. */
  /* 3 */ tresult (*read)(void* self, void* buffer, int32_t numBytes, int32_t* numBytesRead);
  /* 4 */ tresult (*write)(void* self, void* buffer, int32_t numBytes, int32_t* numBytesWritten);
  /* 5 */ tresult (*seek)(void* self, int64_t pos, int32_t mode, int64_t* result);
  /* 6 */ tresult (*tell)(void* self, int64_t* pos);
} Vst3IBStreamVtbl;

typedef struct Vst3IBStream {
  const Vst3IBStreamVtbl* vtbl;
} Vst3IBStream;

typedef struct Vst3ISizeableStreamVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ tresult (*getStreamSize)(void* self, int64_t* size);
  /* 4 */ tresult (*setStreamSize)(void* self, int64_t size);
} Vst3ISizeableStreamVtbl;

typedef struct Vst3ISizeableStream {
  const Vst3ISizeableStreamVtbl* vtbl;
} Vst3ISizeableStream;

/* With 8-byte pointers the tables are 56 and 40 bytes; a mismatch stops the build. */
VST3_STATIC_ASSERT(sizeof(Vst3IBStreamVtbl) == 7 * sizeof(void*), "IBStream has 7 slots");
VST3_STATIC_ASSERT(sizeof(Vst3ISizeableStreamVtbl) == 5 * sizeof(void*), "ISizeableStream has 5 slots");

#ifdef __cplusplus
}
#endif

#endif
