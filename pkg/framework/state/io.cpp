/*
 * Moves state bytes between memory and the Reader and Writer interfaces. The helpers loop because
 * a Read may return fewer bytes than asked for; a count of 0 or less without an error ends the
 * data, and whether anything had arrived by then decides between the two end errors.
 */
#include "pkg/framework/state/io.hpp"

#include <algorithm>
#include <cstring>

#include "pkg/errors/kinds.hpp"

namespace marlin::framework::state {

errors::Result<int64_t> BytesReader::Read(std::span<uint8_t> buf) {
  size_t n = std::min(buf.size(), Remaining());
  // An empty span may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (n > 0) std::memcpy(buf.data(), data_.data() + pos_, n);
  pos_ += n;
  return {static_cast<int64_t>(n), {}};
}

errors::Result<int64_t> BufferWriter::Write(std::span<const uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return {static_cast<int64_t>(bytes.size()), {}};
}

errors::Result<int64_t> LimitedReader::Read(std::span<uint8_t> buf) {
  // A used-up limit looks like the end of the data, and the inner reader is not touched.
  if (left_ == 0) return {0, {}};
  if (buf.size() > left_) buf = buf.first(static_cast<size_t>(left_));
  auto res = inner_.Read(buf);
  // Only bytes actually delivered count against the limit, so a short read leaves the rest
  // available.
  if (res.value > 0) left_ -= static_cast<uint64_t>(res.value);
  return res;
}

errors::Error ReadFull(Reader& r, std::span<uint8_t> buf) {
  size_t got = 0;
  while (got < buf.size()) {
    auto res = r.Read(buf.subspan(got));
    if (res.err) return res.err;
    if (res.value <= 0) return got == 0 ? ErrEOF : ErrUnexpectedEOF;
    got += static_cast<size_t>(res.value);
  }
  return {};
}

errors::Error ReadExactly(Reader& r, uint64_t n, std::vector<uint8_t>& out) {
  constexpr uint64_t kFirstStep = 64 * 1024;
  out.clear();
  uint64_t target = std::min(n, kFirstStep);
  size_t got = 0;
  for (;;) {
    // For n = 200000 the buffer grows to 65536, 131072 and then 200000 bytes, each step only once
    // the previous one is full. For n = 0 it stays empty and the call succeeds without reading.
    out.resize(static_cast<size_t>(target));
    while (got < out.size()) {
      auto res = r.Read(std::span<uint8_t>(out).subspan(got));
      if (res.err) {
        // Cuts off the unfilled tail, so on failure out holds just the bytes that arrived.
        out.resize(got);
        return res.err;
      }
      if (res.value <= 0) {
        out.resize(got);
        return got == 0 ? ErrEOF : ErrUnexpectedEOF;
      }
      got += static_cast<size_t>(res.value);
    }
    if (target == n) return {};
    target = std::min(n, target * 2);
  }
}

errors::Error Skip(Reader& r, uint64_t n) {
  uint8_t scratch[4096];
  uint64_t done = 0;
  while (done < n) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(sizeof scratch, n - done));
    auto res = r.Read(std::span<uint8_t>(scratch, chunk));
    if (res.err) return res.err;
    if (res.value <= 0) return done == 0 ? ErrEOF : ErrUnexpectedEOF;
    done += static_cast<uint64_t>(res.value);
  }
  return {};
}

errors::Error Drain(Reader& r) {
  uint8_t scratch[4096];
  for (;;) {
    auto res = r.Read(std::span<uint8_t>(scratch, sizeof scratch));
    if (res.err) return res.err;
    if (res.value <= 0) return {};
  }
}

errors::Error WriteAll(Writer& w, std::span<const uint8_t> bytes) {
  auto res = w.Write(bytes);
  if (res.err) return res.err;
  // A partial write is reported as an error; the remainder is not retried.
  if (res.value != static_cast<int64_t>(bytes.size())) return errors::ErrShortWrite;
  return {};
}

}  // namespace marlin::framework::state
