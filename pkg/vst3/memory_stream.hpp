// An IBStream over a growable in-memory buffer, for code that must hand an IBStream
// to something. Its count and position are not atomic: one thread at a time.
#pragma once

#include <cstdint>

#include "vst3/vst3.h"

extern "C" {

struct MemoryStream {
  const Vst3IBStreamVtbl* lpVtbl;
  uint8_t* data;
  int64_t size;      // bytes of content: the furthest end of any write
  int64_t capacity;  // bytes allocated
  int64_t pos;
  uint32_t refCount;
  int seekable;
};

MemoryStream* memStreamNew(int seekable);
tresult memStreamQueryInterface(void* self, const char* iid, void** obj);
uint32_t memStreamAddRef(void* self);
uint32_t memStreamRelease(void* self);
tresult memStreamRead(void* self, void* buffer, int32_t n, int32_t* count);
tresult memStreamWrite(void* self, void* buffer, int32_t n, int32_t* count);
tresult memStreamSeek(void* self, int64_t offset, int32_t mode, int64_t* result);
tresult memStreamTell(void* self, int64_t* result);
}
