/*
 * Implements a COM-style byte stream whose calls arrive through a function table and cast the bare
 * object pointer back to MemoryStream. Reads and writes share one position, so content just
 * written can be read back only after seeking to its start. Writing past the capacity reallocates
 * the buffer, while seeking alone allocates nothing. The object starts with one reference and
 * frees itself and its buffer when the count reaches zero.
 */
#include "pkg/vst3/memory_stream.hpp"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int64_t kMaxDoublingFrom = int64_t{1} << 40;

// Filled by position, so the entries must keep the order of Vst3IBStreamVtbl's members.
const Vst3IBStreamVtbl memStreamVtbl = {
    memStreamQueryInterface, memStreamAddRef, memStreamRelease, memStreamRead,
    memStreamWrite,          memStreamSeek,   memStreamTell,
};

MemoryStream* asStream(void* self) { return static_cast<MemoryStream*>(self); }

// Grows to hold need bytes. Bytes from the old content end to the new capacity are
// zeroed, so a gap left by seeking past the end reads as zeros once written over.
tresult grow(MemoryStream* s, int64_t need) {
  int64_t capacity = s->capacity;
  if (capacity == 0 && need <= 64) {
    capacity = 64;
  } else {
    if (capacity == 0) capacity = 64;
    // Doubles until need fits: from 64, a need of 200 goes through 128 to 256.
    while (capacity < need) {
      if (capacity > kMaxDoublingFrom) return kVst3OutOfMemory;
      capacity *= 2;
    }
  }
  // On failure realloc leaves the old block intact, so the stream keeps its content; with null
  // data it acts as malloc.
  void* grown = std::realloc(s->data, static_cast<size_t>(capacity));
  if (!grown) return kVst3OutOfMemory;
  s->data = static_cast<uint8_t*>(grown);
  std::memset(s->data + s->size, 0, static_cast<size_t>(capacity - s->size));
  s->capacity = capacity;
  return kVst3ResultOk;
}

}  // namespace

extern "C" {

MemoryStream* memStreamNew(int seekable) {
  // calloc leaves data null and size, capacity and pos at zero, the empty state grow starts from.
  auto* s = static_cast<MemoryStream*>(std::calloc(1, sizeof(MemoryStream)));
  if (!s) return nullptr;
  s->lpVtbl = &memStreamVtbl;
  s->refCount = 1;
  s->seekable = seekable;
  return s;
}

tresult memStreamQueryInterface(void* self, const char* iid, void** obj) {
  if (!self || !obj) return kVst3InvalidArgument;
  if (iid && (vst3_iid_equal(iid, Vst3IID_IBStream) || vst3_iid_equal(iid, Vst3IID_FUnknown))) {
    // The caller gets its own reference and must release it.
    asStream(self)->refCount++;
    *obj = self;
    return kVst3ResultOk;
  }
  *obj = nullptr;
  return kVst3NoInterface;
}

uint32_t memStreamAddRef(void* self) {
  if (!self) return 0;
  return ++asStream(self)->refCount;
}

uint32_t memStreamRelease(void* self) {
  if (!self) return 0;
  MemoryStream* s = asStream(self);
  uint32_t n = --s->refCount;
  if (n == 0) {
    std::free(s->data);
    std::free(s);
  }
  return n;
}

tresult memStreamRead(void* self, void* buffer, int32_t n, int32_t* count) {
  if (!self || n < 0 || (!buffer && n != 0)) return kVst3InvalidArgument;
  MemoryStream* s = asStream(self);
  int64_t available = s->size - s->pos;
  // After a seek past the end this is negative; the read then succeeds with a count of 0.
  if (available < 0) available = 0;
  int64_t take = n < available ? n : available;
  if (take > 0) std::memcpy(buffer, s->data + s->pos, static_cast<size_t>(take));
  s->pos += take;
  if (count) *count = static_cast<int32_t>(take);
  return kVst3ResultOk;
}

tresult memStreamWrite(void* self, void* buffer, int32_t n, int32_t* count) {
  if (!self || n < 0 || (!buffer && n != 0)) return kVst3InvalidArgument;
  MemoryStream* s = asStream(self);
  if (n == 0) {
    if (count) *count = 0;
    return kVst3ResultOk;
  }
  if (s->pos + n > s->capacity) {
    // Growth comes before any change to pos or size, so a failed write moves neither.
    if (tresult r = grow(s, s->pos + n); r != kVst3ResultOk) return r;
  }
  std::memcpy(s->data + s->pos, buffer, static_cast<size_t>(n));
  s->pos += n;
  if (s->pos > s->size) s->size = s->pos;
  if (count) *count = n;
  return kVst3ResultOk;
}

tresult memStreamSeek(void* self, int64_t offset, int32_t mode, int64_t* result) {
  if (!self) return kVst3InvalidArgument;
  MemoryStream* s = asStream(self);
  // Without seeking, Read and Write still advance pos; only Seek and Tell refuse.
  if (!s->seekable) return kVst3NotImplemented;
  int64_t next;
  switch (mode) {
    case kVst3IBSeekSet:
      if (offset < 0) return kVst3InvalidArgument;
      next = offset;
      break;
    case kVst3IBSeekCur:
    case kVst3IBSeekEnd: {
      int64_t base = mode == kVst3IBSeekCur ? s->pos : s->size;
      // With size 10, offset -4 from the end gives 6, and -11 is rejected with pos unchanged.
      if (__builtin_add_overflow(base, offset, &next) || next < 0) return kVst3InvalidArgument;
      break;
    }
    default:
      return kVst3InvalidArgument;
  }
  s->pos = next;
  if (result) *result = next;
  return kVst3ResultOk;
}

tresult memStreamTell(void* self, int64_t* result) {
  if (!self || !result) return kVst3InvalidArgument;
  MemoryStream* s = asStream(self);
  if (!s->seekable) return kVst3NotImplemented;
  *result = s->pos;
  return kVst3ResultOk;
}
}
