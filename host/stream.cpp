/*
 * Serves a plug-in's stream calls from a byte vector and one shared position, and logs each call.
 * The static functions recover the HostStream from self; read, write, seek and tell look at the
 * fault switches before the arguments, so a set fault wins over a bad argument. When one of these
 * four refuses, the position and the caller's out parameters stay untouched and the logged done
 * count is 0.
 */
#include "host/stream.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

namespace marlin::testhost {

const Vst3IBStreamVtbl HostStream::vtbl = {
    &HostStream::queryInterface, &HostStream::addRef, &HostStream::release, &HostStream::read,
    &HostStream::write,          &HostStream::seek,   &HostStream::tell,
};

HostStream::HostStream(std::vector<uint8_t> content, int64_t position)
    : bytes_(std::move(content)), pos_(position) {}

int HostStream::Count(const std::string& method) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(),
                                        [&](const StreamCall& c) { return c.method == method; }));
}

tresult HostStream::queryInterface(void* self, const char* iid, void** obj) {
  auto* s = Face<HostStream>::Of(self);
  s->calls_.push_back({"queryInterface"});
  if (vst3_iid_equal(iid, Vst3IID_FUnknown) || vst3_iid_equal(iid, Vst3IID_IBStream)) {
    *obj = &s->face_;
    s->AddRef();
    return kVst3ResultOk;
  }
  *obj = nullptr;
  return kVst3NoInterface;
}

uint32_t HostStream::addRef(void* self) {
  auto* s = Face<HostStream>::Of(self);
  s->calls_.push_back({"addRef"});
  return s->AddRef();
}

uint32_t HostStream::release(void* self) {
  auto* s = Face<HostStream>::Of(self);
  // Logged first, while the caller's reference still keeps the stream alive.
  s->calls_.push_back({"release"});
  return s->Release();
}

tresult HostStream::read(void* self, void* buffer, int32_t numBytes, int32_t* numBytesRead) {
  auto* s = Face<HostStream>::Of(self);
  StreamCall call{"read", numBytes};
  if (s->faults.readFails) {
    call.result = *s->faults.readFails;
  } else if (s->faults.endFails && numBytes > 0 && s->pos_ >= static_cast<int64_t>(s->bytes_.size())) {
    // A request for 0 bytes does not get here, so it still succeeds at the end of the data.
    call.result = *s->faults.endFails;
  } else if (numBytes < 0 || (buffer == nullptr && numBytes != 0)) {
    call.result = kVst3InvalidArgument;
  } else {
    // A position past the end leaves 0 bytes, not a negative count. With 10 bytes and position 8,
    // a read of 4 gets n = 2 and ends at 10; a maxRead of 1 would cut n to 1.
    int64_t avail = std::max<int64_t>(0, static_cast<int64_t>(s->bytes_.size()) - s->pos_);
    int64_t n = std::min<int64_t>(numBytes, avail);
    if (s->faults.maxRead >= 0) n = std::min<int64_t>(n, s->faults.maxRead);
    if (n > 0) std::memcpy(buffer, s->bytes_.data() + s->pos_, static_cast<size_t>(n));
    s->pos_ += n;
    // Only the reported count is altered; the position has moved by the bytes really copied.
    call.done = s->faults.readCountAs ? *s->faults.readCountAs : n;
    if (numBytesRead) *numBytesRead = static_cast<int32_t>(call.done);
  }
  s->calls_.push_back(call);
  return call.result;
}

tresult HostStream::write(void* self, void* buffer, int32_t numBytes, int32_t* numBytesWritten) {
  auto* s = Face<HostStream>::Of(self);
  StreamCall call{"write", numBytes};
  if (s->faults.writeFails) {
    call.result = *s->faults.writeFails;
  } else if (numBytes < 0 || (buffer == nullptr && numBytes != 0)) {
    call.result = kVst3InvalidArgument;
  } else {
    // With 4 bytes stored and position 6, writing 3 grows the vector to 9 and leaves bytes 4 and 5
    // zero. A maxWrite of 2 would store and report 2 and still answer Ok.
    int64_t n = numBytes;
    if (s->faults.maxWrite >= 0) n = std::min<int64_t>(n, s->faults.maxWrite);
    // Writing past the end fills the gap with zeros.
    if (s->pos_ + n > static_cast<int64_t>(s->bytes_.size())) s->bytes_.resize(static_cast<size_t>(s->pos_ + n));
    if (n > 0) std::memcpy(s->bytes_.data() + s->pos_, buffer, static_cast<size_t>(n));
    s->pos_ += n;
    call.done = n;
    if (numBytesWritten) *numBytesWritten = static_cast<int32_t>(n);
  }
  s->calls_.push_back(call);
  return call.result;
}

tresult HostStream::seek(void* self, int64_t pos, int32_t mode, int64_t* result) {
  auto* s = Face<HostStream>::Of(self);
  StreamCall call{"seek", pos, mode};
  if (s->faults.notSeekable) {
    call.result = kVst3NotImplemented;
  } else if (s->faults.seekFails) {
    call.result = *s->faults.seekFails;
  } else {
    // An unknown mode gives -1, which the check below refuses.
    int64_t base = mode == kVst3IBSeekSet   ? 0
                   : mode == kVst3IBSeekCur ? s->pos_
                   : mode == kVst3IBSeekEnd ? static_cast<int64_t>(s->bytes_.size())
                                            : -1;
    // The room left is compared before adding, so base + pos cannot overflow. From the end of 10
    // bytes, -3 lands on 7 and -11 is refused; a target past the end is allowed.
    if (base < 0 || (pos > 0 && base > std::numeric_limits<int64_t>::max() - pos) || base + pos < 0) {
      call.result = kVst3InvalidArgument;
    } else {
      s->pos_ = base + pos;
      call.done = s->pos_;
      if (result) *result = s->pos_;
    }
  }
  s->calls_.push_back(call);
  return call.result;
}

tresult HostStream::tell(void* self, int64_t* pos) {
  auto* s = Face<HostStream>::Of(self);
  StreamCall call{"tell"};
  if (s->faults.notSeekable) {
    call.result = kVst3NotImplemented;
  } else if (s->faults.tellFails) {
    call.result = *s->faults.tellFails;
  } else if (pos == nullptr) {
    call.result = kVst3InvalidArgument;
  } else {
    *pos = call.done = s->pos_;
  }
  s->calls_.push_back(call);
  return call.result;
}

}  // namespace marlin::testhost
