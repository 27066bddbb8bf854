#include "pkg/vst3/stream.hpp"

#include <algorithm>

#include "bridge/bridge.h"
#include "pkg/errors/format.hpp"
#include "pkg/vst3/errors.hpp"

namespace marlin::vst3 {

errors::Error StreamError(const char* op, int32_t code) {
  std::string text = errors::Format("vst3: stream %s failed with tresult 0x%08X", {op, static_cast<uint32_t>(code)});
  return errors::Error::Make(std::move(text), {ErrStreamFailure});
}

std::optional<StreamWrapper> NewStreamWrapper(void* stream) {
  if (!stream) return std::nullopt;
  return StreamWrapper(stream);
}

errors::Result<int32_t> StreamWrapper::Read(std::span<uint8_t> buf) {
  if (!stream_) return {0, ErrNilStream};
  if (buf.empty()) return {0, {}};
  int32_t n = static_cast<int32_t>(std::min<size_t>(buf.size(), kMaxStreamCall));
  int32_t done = 0;
  tresult r = bstream_read(stream_, buf.data(), n, &done);
  if (r != kVst3ResultOk) return {0, StreamError("read", r)};
  // A count beyond what was asked for would have callers use bytes past the end of
  // their buffer.
  if (done < 0 || done > n) return {0, ErrInvalidLength};
  return {done, {}};
}

errors::Result<int32_t> StreamWrapper::Write(std::span<const uint8_t> bytes) {
  if (!stream_) return {0, ErrNilStream};
  if (bytes.empty()) return {0, {}};
  int32_t n = static_cast<int32_t>(std::min<size_t>(bytes.size(), kMaxStreamCall));
  int32_t done = 0;
  tresult r = bstream_write(stream_, bytes.data(), n, &done);
  if (r != kVst3ResultOk) return {0, StreamError("write", r)};
  if (done != n) return {done, ErrShortWrite};
  return {n, {}};
}

errors::Result<int64_t> StreamWrapper::Seek(int64_t position, int32_t mode) {
  if (!stream_) return {0, ErrNilStream};
  int64_t result = 0;
  tresult r = bstream_seek(stream_, position, mode, &result);
  if (r != kVst3ResultOk) return {0, StreamError("seek", r)};
  return {result, {}};
}

errors::Result<int64_t> StreamWrapper::Tell() {
  if (!stream_) return {0, ErrNilStream};
  int64_t pos = 0;
  tresult r = bstream_tell(stream_, &pos);
  if (r != kVst3ResultOk) return {0, StreamError("tell", r)};
  return {pos, {}};
}

errors::Result<std::vector<uint8_t>> StreamWrapper::ReadAll() {
  if (!stream_) return {{}, ErrNilStream};
  auto start = Tell();
  if (start.err) return readAllChunked();
  auto end = Seek(0, kSeekEnd);
  if (end.err) return readAllChunked();
  int64_t length = end.value - start.value;
  if (length <= 0) {
    if (auto back = Seek(start.value, kSeekSet); back.err) return {{}, back.err};
    return {{}, {}};
  }
  if (length > kMaxReadAll) return {{}, ErrInvalidLength};
  if (auto back = Seek(start.value, kSeekSet); back.err) return readAllChunked();
  std::vector<uint8_t> data(static_cast<size_t>(length));
  size_t got = 0;
  while (got < data.size()) {
    auto res = Read(std::span<uint8_t>(data).subspan(got));
    if (res.err) return {{}, res.err};
    if (res.value == 0) break;
    got += static_cast<size_t>(res.value);
  }
  data.resize(got);
  return {std::move(data), {}};
}

errors::Result<std::vector<uint8_t>> StreamWrapper::readAllChunked() {
  // A read may deliver fewer bytes than asked for at any point (IBStream allows it),
  // so only a read that delivers nothing ends the stream. Some hosts answer a read
  // at the end with an error instead: a host error right after a short read ends the
  // stream as well. After a full chunk it is still the stream's failure.
  std::vector<uint8_t> data;
  uint8_t chunk[4096];
  bool afterShortRead = false;
  for (;;) {
    auto res = Read(chunk);
    if (res.err) {
      if (afterShortRead && errors::Is(res.err, ErrStreamFailure)) break;
      return {{}, res.err};
    }
    if (res.value == 0) break;
    if (static_cast<int64_t>(data.size()) + res.value > kMaxReadAll) return {{}, ErrInvalidLength};
    data.insert(data.end(), chunk, chunk + res.value);
    afterShortRead = res.value < static_cast<int32_t>(sizeof chunk);
  }
  return {std::move(data), {}};
}

}  // namespace marlin::vst3
