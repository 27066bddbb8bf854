// The framework's in-memory IBStream, called through its method table as whatever
// receives it would call it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "pkg/vst3/memory_stream.hpp"

namespace {

// The stream's own reference, released at the end of the test.
struct Held {
  // The pointer is stored unchecked and may be null. The destructor allows for that, but write and
  // seek dereference it, so a test that wants a clear failure asserts s first.
  explicit Held(int seekable) : s(memStreamNew(seekable)) {}
  ~Held() {
    if (s) s->lpVtbl->release(s);
  }
  // A copy would release the same single reference a second time when it went out of scope.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  // Calls through the method table with the stream as its own first argument, as C code would. The
  // cast is there because the table's write takes a non-const buffer. Leaving out count passes
  // null, which the stream accepts.
  tresult write(const std::vector<uint8_t>& bytes, int32_t* count = nullptr) const {
    return s->lpVtbl->write(s, const_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), count);
  }
  tresult seek(int64_t offset, int32_t mode, int64_t* result = nullptr) const {
    return s->lpVtbl->seek(s, offset, mode, result);
  }

  MemoryStream* s;
};

TEST(MemoryStream, WritingPastTheEndLeavesZerosInTheGap) {
  Held m(1);
  ASSERT_NE(m.s, nullptr);
  // Seeking past the end only moves the position. The stream grows when the write arrives: 100
  // bytes of gap plus 3 written give the size of 103 checked below.
  ASSERT_EQ(m.seek(100, kVst3IBSeekSet), kVst3ResultOk);
  int32_t count = -1;
  ASSERT_EQ(m.write({7, 8, 9}, &count), kVst3ResultOk);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(m.s->size, 103);
  // Capacity goes from 64 to 128, the first doubling that holds 103 bytes.
  EXPECT_EQ(m.s->capacity, 128);
  EXPECT_EQ(m.s->pos, 103);

  ASSERT_EQ(m.seek(0, kVst3IBSeekSet), kVst3ResultOk);
  // The filler differs from both the gap's zeros and the written bytes, so a byte that read left
  // alone can be told from one it set. That is what the check of back[103] relies on.
  std::vector<uint8_t> back(200, 0xEE);
  ASSERT_EQ(m.s->lpVtbl->read(m.s, back.data(), 200, &count), kVst3ResultOk);
  EXPECT_EQ(count, 103) << "a read stops at the content's end";
  for (int i = 0; i < 100; ++i) ASSERT_EQ(back[static_cast<size_t>(i)], 0) << i;
  EXPECT_EQ(back[100], 7);
  EXPECT_EQ(back[102], 9);
  EXPECT_EQ(back[103], 0xEE);
  // The position now equals the size, 103. Reading there succeeds with a count of 0 and is no
  // error.
  ASSERT_EQ(m.s->lpVtbl->read(m.s, back.data(), 10, &count), kVst3ResultOk);
  EXPECT_EQ(count, 0);
}

TEST(MemoryStream, GrowsFrom64ByDoubling) {
  Held m(1);
  // Bytes added by each write, and the capacity expected after it. The running sizes are 10, 64,
  // 65, 165 and 1165: exactly 64 bytes still fit the first buffer, one more doubles it, and the
  // last write has to double three times at once, from 256 to 2048.
  const struct {
    size_t bytes;
    int64_t capacity;
  } steps[] = {{10, 64}, {54, 64}, {1, 128}, {100, 256}, {1000, 2048}};
  int64_t size = 0;
  for (const auto& st : steps) {
    SCOPED_TRACE(st.bytes);
    ASSERT_EQ(m.write(std::vector<uint8_t>(st.bytes, 0x5A)), kVst3ResultOk);
    size += static_cast<int64_t>(st.bytes);
    EXPECT_EQ(m.s->size, size);
    EXPECT_EQ(m.s->capacity, st.capacity);
  }

  // Doubling stops beyond 2^40 bytes: a write that would need more fails without
  // touching the stream.
  Held huge(1);
  // The seek itself succeeds, since a position is not bound by the size or by the growth limit.
  // Only the one-byte write, which would need 2^41 + 1 bytes, is refused.
  ASSERT_EQ(huge.seek(int64_t{1} << 41, kVst3IBSeekSet), kVst3ResultOk);
  int32_t count = -1;
  EXPECT_EQ(huge.write({1}, &count), kVst3OutOfMemory);
  // A refused write leaves the caller's count as it was, and with nothing allocated yet the data
  // pointer stays null.
  EXPECT_EQ(count, -1);
  EXPECT_EQ(huge.s->size, 0);
  EXPECT_EQ(huge.s->capacity, 0);
  EXPECT_EQ(huge.s->data, nullptr);
}

TEST(MemoryStream, SeekModesAndTheirLimits) {
  Held m(1);
  ASSERT_EQ(m.write(std::vector<uint8_t>(20, 1)), kVst3ResultOk);
  const int64_t max = std::numeric_limits<int64_t>::max();
  // The rows run in order on one stream of 20 bytes, each starting from the position the row
  // before it left, so they cannot be reordered freely. From the end, -4 gives 16 and 30 gives 50,
  // while -21 would give -1 and is refused. Adding max to position 50 would overflow and is
  // refused too, yet max as an absolute position is valid. Mode 3 is none of the three modes.
  const struct {
    int64_t offset;
    int32_t mode;
    tresult result;
    int64_t position;
  } cases[] = {
      {5, kVst3IBSeekSet, kVst3ResultOk, 5},
      {3, kVst3IBSeekCur, kVst3ResultOk, 8},
      {-8, kVst3IBSeekCur, kVst3ResultOk, 0},
      {-1, kVst3IBSeekCur, kVst3InvalidArgument, 0},
      {-4, kVst3IBSeekEnd, kVst3ResultOk, 16},
      {30, kVst3IBSeekEnd, kVst3ResultOk, 50},
      {max, kVst3IBSeekCur, kVst3InvalidArgument, 50},
      {-21, kVst3IBSeekEnd, kVst3InvalidArgument, 50},
      {-1, kVst3IBSeekSet, kVst3InvalidArgument, 50},
      {0, 3, kVst3InvalidArgument, 50},
      {max, kVst3IBSeekSet, kVst3ResultOk, max},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " mode " << c.mode);
    // A marker that no row expects as a position, so a store on failure would show.
    int64_t result = -7;
    EXPECT_EQ(m.seek(c.offset, c.mode, &result), c.result);
    EXPECT_EQ(m.s->pos, c.position);
    EXPECT_EQ(result, c.result == kVst3ResultOk ? c.position : -7) << "the result is stored only on success";
    int64_t told = -1;
    // After a refused seek, tell must still report the old position.
    ASSERT_EQ(m.s->lpVtbl->tell(m.s, &told), kVst3ResultOk);
    EXPECT_EQ(told, c.position);
  }
  // The result pointer is optional. This seek also starts from the largest position, where the
  // last row left the stream.
  EXPECT_EQ(m.seek(0, kVst3IBSeekSet, nullptr), kVst3ResultOk);
}

TEST(MemoryStream, WithoutSeekStillWritesAndReadsInSequence) {
  Held m(0);
  int64_t pos = -1;
  // Both calls are refused without storing a position, so pos keeps its -1.
  EXPECT_EQ(m.seek(0, kVst3IBSeekSet, &pos), kVst3NotImplemented);
  EXPECT_EQ(m.s->lpVtbl->tell(m.s, &pos), kVst3NotImplemented);
  EXPECT_EQ(pos, -1);
  ASSERT_EQ(m.write({1, 2, 3}), kVst3ResultOk);
  ASSERT_EQ(m.write({4, 5}), kVst3ResultOk);
  EXPECT_EQ(m.s->size, 5);
  // Reading and writing share one position, and without seek it cannot be moved back. The content
  // is therefore compared in the stream's own buffer and not through read.
  EXPECT_EQ(std::memcmp(m.s->data, "\x01\x02\x03\x04\x05", 5), 0);
  uint8_t buf[4];
  int32_t count = -1;
  ASSERT_EQ(m.s->lpVtbl->read(m.s, buf, 4, &count), kVst3ResultOk);
  EXPECT_EQ(count, 0) << "the position is at the end of what was written";
}

TEST(MemoryStream, RefusesBadArguments) {
  Held m(1);
  uint8_t buf[4] = {};
  int32_t count = -1;
  int64_t pos = 0;
  const Vst3IBStreamVtbl* t = m.s->lpVtbl;
  // Each call gets one bad argument and is otherwise valid, so a refusal can only come from that
  // argument.
  EXPECT_EQ(t->read(nullptr, buf, 4, &count), kVst3InvalidArgument);
  EXPECT_EQ(t->read(m.s, buf, -1, &count), kVst3InvalidArgument);
  EXPECT_EQ(t->read(m.s, nullptr, 4, &count), kVst3InvalidArgument);
  EXPECT_EQ(t->write(nullptr, buf, 4, &count), kVst3InvalidArgument);
  EXPECT_EQ(t->write(m.s, buf, -1, &count), kVst3InvalidArgument);
  EXPECT_EQ(t->write(m.s, nullptr, 4, &count), kVst3InvalidArgument);
  EXPECT_EQ(t->seek(nullptr, 0, kVst3IBSeekSet, &pos), kVst3InvalidArgument);
  EXPECT_EQ(t->tell(nullptr, &pos), kVst3InvalidArgument);
  EXPECT_EQ(t->tell(m.s, nullptr), kVst3InvalidArgument);
  // One check covers the six refused reads and writes: a call that had stored a count would have
  // replaced the -1.
  EXPECT_EQ(count, -1);
  EXPECT_EQ(m.s->size, 0);

  // Zero bytes need no buffer.
  EXPECT_EQ(t->write(m.s, nullptr, 0, &count), kVst3ResultOk);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(t->read(m.s, nullptr, 0, &count), kVst3ResultOk);
  EXPECT_EQ(m.s->capacity, 0) << "an empty write allocates nothing";
  // The count is optional.
  EXPECT_EQ(t->write(m.s, buf, 4, nullptr), kVst3ResultOk);
  EXPECT_EQ(m.s->size, 4);
}

TEST(MemoryStream, CountsItsReferencesAndAnswersOnlyIBStream) {
  // A bare pointer and not Held, because the test drops the last reference itself and Held would
  // release the freed stream again.
  MemoryStream* s = memStreamNew(1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->refCount, 1u);
  const Vst3IBStreamVtbl* t = s->lpVtbl;

  // Each successful query hands out a reference of its own, which takes the count from 1 to 3.
  for (const char* iid : {Vst3IID_IBStream, Vst3IID_FUnknown}) {
    void* obj = nullptr;
    ASSERT_EQ(t->queryInterface(s, iid, &obj), kVst3ResultOk);
    EXPECT_EQ(obj, s);
  }
  EXPECT_EQ(s->refCount, 3u);
  // Starts out non-null to show that a refused query clears the pointer and does not merely leave
  // it alone.
  void* obj = s;
  EXPECT_EQ(t->queryInterface(s, Vst3IID_IComponent, &obj), kVst3NoInterface);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(t->queryInterface(s, Vst3IID_IBStream, nullptr), kVst3InvalidArgument);
  EXPECT_EQ(t->queryInterface(nullptr, Vst3IID_IBStream, &obj), kVst3InvalidArgument);
  EXPECT_EQ(s->refCount, 3u);

  EXPECT_EQ(t->addRef(nullptr), 0u);
  EXPECT_EQ(t->release(nullptr), 0u);
  EXPECT_EQ(t->addRef(s), 4u);
  ASSERT_EQ(t->write(s, obj, 0, nullptr), kVst3ResultOk);
  EXPECT_EQ(t->release(s), 3u);
  EXPECT_EQ(t->release(s), 2u);
  EXPECT_EQ(t->release(s), 1u);
  // The core reaches the release function by name; the last release frees the
  // stream and its buffer (the address sanitizer checks both).
  uint8_t byte = 1;
  // The earlier write moved zero bytes and allocated nothing. This one gives the stream a buffer,
  // so that the last release has one to free.
  ASSERT_EQ(memStreamWrite(s, &byte, 1, nullptr), kVst3ResultOk);
  EXPECT_EQ(memStreamRelease(s), 0u);
}

}  // namespace
