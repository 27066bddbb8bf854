/*
 * Serves a plug-in's state save and load from byte vectors, through static callbacks that find
 * their object in the stream's ctx. Each call reads the public faults afresh, so a test may change
 * them between calls, then moves bytes and logs the answer. The object must outlive the plug-in's
 * use of its stream.
 */
#include "host/clap/streams.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace marlin::testhost::clap {

namespace {

// How many of size bytes one call may move under a per-call limit (-1: none).
uint64_t portion(uint64_t size, int64_t limit) {
  return limit >= 0 ? std::min(size, static_cast<uint64_t>(limit)) : size;
}

bool reached(uint64_t done, int64_t at) { return at >= 0 && done >= static_cast<uint64_t>(at); }

// Moves no further than the point a fault starts at, so that the fault strikes
// exactly there: the next call finds it reached.
uint64_t upTo(uint64_t n, uint64_t done, int64_t at) {
  // Callers rule out reached() first, or the subtraction would wrap. With 30 bytes done and a
  // fault at 64, a request for 100 is cut to 34.
  return at >= 0 ? std::min(n, static_cast<uint64_t>(at) - done) : n;
}

}  // namespace

OutStream::OutStream() : OutStream(OutStreamFaults{}) {}

OutStream::OutStream(OutStreamFaults f) : faults(f), stream_{this, &OutStream::write} {}

int64_t OutStream::write(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
  auto* s = static_cast<OutStream*>(stream->ctx);
  const OutStreamFaults& f = s->faults;
  uint64_t done = s->bytes_.size();
  int64_t answer;
  // failAt is tested before stallAt, so it wins when both are reached.
  if (reached(done, f.failAt) || (buffer == nullptr && size != 0)) {
    answer = -1;
  } else if (reached(done, f.stallAt)) {
    answer = 0;
  } else {
    uint64_t n = portion(size, f.maxWrite);
    n = upTo(upTo(n, done, f.failAt), done, f.stallAt);
    const auto* p = static_cast<const uint8_t*>(buffer);
    s->bytes_.insert(s->bytes_.end(), p, p + n);
    answer = static_cast<int64_t>(n);
  }
  // Replaces only the answer: bytes stored above stay in bytes_.
  if (f.answer) answer = *f.answer;
  s->calls_.push_back({size, answer});
  return answer;
}

InStream::InStream(std::vector<uint8_t> content, InStreamFaults f)
    : faults(f), stream_{this, &InStream::read}, bytes_(std::move(content)) {}

int64_t InStream::read(const clap_istream_t* stream, void* buffer, uint64_t size) {
  auto* s = static_cast<InStream*>(stream->ctx);
  const InStreamFaults& f = s->faults;
  int64_t answer;
  if (reached(s->pos_, f.failAt) || (buffer == nullptr && size != 0)) {
    answer = -1;
  } else {
    // Once the content is used up n is 0, which CLAP defines as end of stream.
    uint64_t n = std::min<uint64_t>(portion(size, f.maxRead), s->bytes_.size() - s->pos_);
    n = upTo(n, s->pos_, f.failAt);
    if (n > 0) std::memcpy(buffer, s->bytes_.data() + s->pos_, n);
    s->pos_ += n;
    answer = static_cast<int64_t>(n);
  }
  if (f.answer) answer = *f.answer;
  s->calls_.push_back({size, answer});
  return answer;
}

}  // namespace marlin::testhost::clap
