// The host stream wrapper over host streams that misbehave in the ways real hosts'
// streams do: failing calls, odd counts, no seek, reads in pieces.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "host/stream.hpp"
#include "pkg/errors/errors.hpp"
#include "pkg/vst3/errors.hpp"
#include "pkg/vst3/stream.hpp"

namespace marlin::vst3 {
namespace {

using testhost::HostStream;
using testhost::MakeHost;

// Bytes 1, 8, 15, 22 and so on, wrapping at 256. As 7 and 256 share no factor, the values repeat
// only after 256 bytes, so neighbouring bytes always differ and lost or shifted data shows up. A
// loss of a whole multiple of 256 bytes shows in the length instead.
std::vector<uint8_t> counting(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
  return b;
}

TEST(StreamWrapper, HostFailuresBecomeStreamErrors) {
  auto s = MakeHost<HostStream>(counting(10));
  StreamWrapper w(s->Stream());
  uint8_t buf[4];

  // A fault stays set until it is changed, so every later call of that kind fails the same way.
  s->faults.readFails = kVst3ResultFalse;
  auto r = w.Read(buf);
  EXPECT_EQ(r.err.Message(), "vst3: stream read failed with tresult 0x00000001");
  EXPECT_TRUE(errors::Is(r.err, ErrStreamFailure));
  // This result is -1, and the message prints a tresult as eight unsigned hex digits, hence
  // 0xFFFFFFFF.
  s->faults.readFails = kVst3NoInterface;
  EXPECT_EQ(w.Read(buf).err.Message(), "vst3: stream read failed with tresult 0xFFFFFFFF");

  s->faults.writeFails = kVst3InternalError;
  auto wr = w.Write(buf);
  EXPECT_EQ(wr.err.Message(), "vst3: stream write failed with tresult 0x00000004");
  EXPECT_TRUE(errors::Is(wr.err, ErrStreamFailure));

  s->faults.seekFails = kVst3InvalidArgument;
  EXPECT_EQ(w.Seek(0, kSeekSet).err.Message(), "vst3: stream seek failed with tresult 0x00000002");
  // The seek fault is still active here with a different code. The 3 in the message shows that
  // tell reports its own result.
  s->faults.tellFails = kVst3NotImplemented;
  auto t = w.Tell();
  EXPECT_EQ(t.err.Message(), "vst3: stream tell failed with tresult 0x00000003");
  EXPECT_TRUE(errors::Is(t.err, ErrStreamFailure));
}

TEST(StreamWrapper, CountsAreChecked) {
  auto s = MakeHost<HostStream>(counting(10));
  StreamWrapper w(s->Stream());
  uint8_t buf[4];

  // Nothing to move: no host call at all.
  EXPECT_EQ(w.Read(std::span<uint8_t>()).value, 0);
  EXPECT_FALSE(w.Write(std::span<const uint8_t>()).err);
  EXPECT_TRUE(s->Calls().empty());

  auto r = w.Read(buf);
  ASSERT_FALSE(r.err);
  EXPECT_EQ(r.value, 4);
  EXPECT_EQ(buf[3], counting(10)[3]);

  // A host can report success together with a negative count. It must be rejected before it is
  // used as a length.
  s->faults.readCountAs = -1;
  EXPECT_EQ(w.Read(buf).err, ErrInvalidLength);
  // A host claiming more than it was asked for would make the caller use bytes
  // that were never delivered.
  s->faults.readCountAs = 5;
  EXPECT_EQ(w.Read(buf).err, ErrInvalidLength);
  s->faults.readCountAs.reset();

  // With the host taking 3 of 10 bytes, the result carries both the error and the count, so the
  // caller knows how much arrived.
  s->faults.maxWrite = 3;
  const uint8_t ten[10] = {};
  auto wr = w.Write(ten);
  EXPECT_EQ(wr.value, 3);
  EXPECT_EQ(wr.err, ErrShortWrite);
  // A limit of -1 means no limit, so the same ten bytes now go through whole.
  s->faults.maxWrite = -1;
  wr = w.Write(ten);
  EXPECT_FALSE(wr.err);
  EXPECT_EQ(wr.value, 10);
}

TEST(StreamWrapper, WithoutAStreamEverythingFailsAsNilStream) {
  // The factory function answers null with an empty optional, but the constructor accepts it. A
  // wrapper without a stream can therefore exist, and each operation has to check for itself.
  EXPECT_FALSE(NewStreamWrapper(nullptr).has_value());
  StreamWrapper w(nullptr);
  uint8_t buf[4] = {};
  EXPECT_EQ(w.Read(buf).err, ErrNilStream);
  EXPECT_EQ(w.Write(buf).err, ErrNilStream);
  EXPECT_EQ(w.Seek(0, kSeekSet).err, ErrNilStream);
  EXPECT_EQ(w.Tell().err, ErrNilStream);
  EXPECT_EQ(w.ReadAll().err, ErrNilStream);
}

TEST(StreamWrapperReadAll, ReadsFromThePositionToTheEnd) {
  // expectFrom is where the expected bytes begin within the content. For a position of 15 in a
  // 10-byte stream it is 10 and not 15, because an iterator beyond the content's end would be
  // invalid.
  const struct {
    const char* name;
    size_t size;
    int64_t position;
    int32_t maxRead;
    size_t expectFrom;
  } cases[] = {
      {"whole stream", 10, 0, -1, 0},
      {"from byte 4", 10, 4, -1, 4},
      {"in 3-byte pieces", 10, 0, 3, 0},
      {"at the end", 10, 10, -1, 10},
      {"past the end", 10, 15, -1, 10},
      {"empty", 0, 0, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto content = counting(c.size);
    auto s = MakeHost<HostStream>(content, c.position);
    // A cap of 3 makes the 10 bytes arrive as 3, 3, 3 and 1, so ReadAll has to go on after a short
    // read.
    s->faults.maxRead = c.maxRead;
    auto all = StreamWrapper(s->Stream()).ReadAll();
    ASSERT_FALSE(all.err) << all.err.Message();
    EXPECT_EQ(all.value, std::vector<uint8_t>(content.begin() + static_cast<ptrdiff_t>(c.expectFrom), content.end()));
    // Nothing to read leaves the stream where it was.
    if (all.value.empty()) {
      // Finding the length moves the stream to its end, so the old position has to be put back.
      // For the row past the end that means 15, not the content's end at 10.
      EXPECT_EQ(s->Position(), c.position);
    }
  }
}

TEST(StreamWrapperReadAll, FallsBackToChunksWhenTheStreamCannotSeek) {
  // Only a read that delivers nothing ends the stream: one that delivers less than
  // asked for may be followed by more. A host error right after a short read is
  // taken as the end; after a full chunk it is the stream's failure.
  const struct {
    const char* name;
    size_t size;
    bool notSeekable;
    bool seekFails;
    bool tellFails;
    int32_t maxRead;
    bool endFails;
    int reads;
  } cases[] = {
      {"8192 bytes, seek fails: a third read gives 0", 8192, false, true, false, -1, false, 3},
      {"5000 bytes, no seek or tell", 5000, true, false, false, -1, false, 3},
      {"4095 bytes, tell fails", 4095, false, false, true, -1, false, 2},
      {"empty, no seek", 0, true, false, false, -1, false, 1},
      {"5000 bytes in reads of 1000", 5000, true, false, false, 1000, false, 6},
      {"5000 bytes in reads of 1", 5000, true, false, false, 1, false, 5001},
      {"5000 bytes, the read at the end fails", 5000, true, false, false, -1, true, 3},
      {"5000 bytes in reads of 700, the read at the end fails", 5000, false, true, false, 700, true, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto content = counting(c.size);
    auto s = MakeHost<HostStream>(content);
    // The rows use three separate faults, since a stream may lack seek altogether or offer it and
    // then fail in seek or in tell. All of them must lead to reading in chunks.
    s->faults.notSeekable = c.notSeekable;
    if (c.seekFails) s->faults.seekFails = kVst3ResultFalse;
    if (c.tellFails) s->faults.tellFails = kVst3ResultFalse;
    s->faults.maxRead = c.maxRead;
    if (c.endFails) s->faults.endFails = kVst3ResultFalse;
    auto all = StreamWrapper(s->Stream()).ReadAll();
    ASSERT_FALSE(all.err) << all.err.Message();
    EXPECT_EQ(all.value, content);
    // The count includes the last call, which delivers nothing or fails. Stopping at the first
    // short read would make fewer calls.
    EXPECT_EQ(s->Count("read"), c.reads);
  }
}

TEST(StreamWrapperReadAll, AnErrorAfterAFullChunkStillFails) {
  // Two chunks of 4096 bytes use up the content exactly, so the failing third read follows a full
  // chunk. With 5000 bytes the same fault follows a short read and passes as the end.
  auto s = MakeHost<HostStream>(counting(8192));
  s->faults.notSeekable = true;
  s->faults.endFails = kVst3ResultFalse;
  auto res = StreamWrapper(s->Stream()).ReadAll();
  EXPECT_EQ(res.err.Message(), "vst3: stream read failed with tresult 0x00000001");
}

TEST(StreamWrapperReadAll, ReadErrorsAndBadCountsFail) {
  // ReadAll takes a different path for each kind of stream, one that measures the length first and
  // one that reads chunks. Both must treat bad results alike.
  for (bool seekable : {true, false}) {
    SCOPED_TRACE(seekable ? "seekable" : "not seekable");
    auto failing = MakeHost<HostStream>(counting(100));
    failing->faults.notSeekable = !seekable;
    failing->faults.readFails = kVst3InternalError;
    auto res = StreamWrapper(failing->Stream()).ReadAll();
    EXPECT_EQ(res.err.Message(), "vst3: stream read failed with tresult 0x00000004");

    // A host that reports more bytes than the buffer holds.
    auto lying = MakeHost<HostStream>(counting(100));
    lying->faults.notSeekable = !seekable;
    // More than either path can ask for: 100 bytes remain when the length is known, and a chunk is
    // 4096.
    lying->faults.readCountAs = 5000;
    EXPECT_EQ(StreamWrapper(lying->Stream()).ReadAll().err, ErrInvalidLength);

    auto negative = MakeHost<HostStream>(counting(100));
    negative->faults.notSeekable = !seekable;
    negative->faults.readCountAs = -3;
    EXPECT_EQ(StreamWrapper(negative->Stream()).ReadAll().err, ErrInvalidLength);
  }
}

// A seekable stream that claims more than 256 MiB after its position and holds
// nothing: the length check must come before any read.
struct hugeStream {
  // Must stay the first member: whoever receives the stream's address looks for the method table
  // pointer there.
  const Vst3IBStreamVtbl* vtbl;
  int64_t pos = 0;
  int64_t end = 0;
  int reads = 0;

  static hugeStream* of(void* self) { return static_cast<hugeStream*>(self); }
  static tresult query(void*, const char*, void**) { return kVst3NoInterface; }
  // Serves as both addRef and release. The stream is a local variable of its test, so nothing is
  // counted and nothing is ever freed.
  static uint32_t ref(void*) { return 1; }
  static tresult read(void* self, void*, int32_t, int32_t* n) {
    // Counted so that the test can tell whether ReadAll read before it checked the length.
    of(self)->reads++;
    if (n) *n = 0;
    return kVst3ResultOk;
  }
  static tresult write(void*, void*, int32_t, int32_t*) { return kVst3ResultFalse; }
  static tresult seek(void* self, int64_t pos, int32_t mode, int64_t* result) {
    hugeStream* s = of(self);
    // From the end, from the current position, or absolute for any other mode. No range is
    // checked, which is enough for the few seeks ReadAll makes.
    s->pos = mode == kVst3IBSeekEnd ? s->end + pos : mode == kVst3IBSeekCur ? s->pos + pos : pos;
    if (result) *result = s->pos;
    return kVst3ResultOk;
  }
  static tresult tell(void* self, int64_t* pos) {
    *pos = of(self)->pos;
    return kVst3ResultOk;
  }
};

// The entries are matched by position: query, add reference, release, read, write, seek, tell.
// That is why ref appears twice.
const Vst3IBStreamVtbl hugeVtbl = {&hugeStream::query, &hugeStream::ref, &hugeStream::ref, &hugeStream::read,
                                   &hugeStream::write, &hugeStream::seek, &hugeStream::tell};

TEST(StreamWrapperReadAll, RefusesMoreThan256MiB) {
  hugeStream s{&hugeVtbl};
  s.pos = 100;
  // The bytes after the position are counted, not the whole length: end minus pos is 268435457,
  // one more than 256 MiB (268435456).
  s.end = 100 + 268435457;
  auto res = StreamWrapper(&s).ReadAll();
  EXPECT_EQ(res.err, ErrInvalidLength);
  EXPECT_EQ(s.reads, 0);
  EXPECT_EQ(s.pos, s.end) << "the position stays at the end";
}

}  // namespace
}  // namespace marlin::vst3
