// Byte sources and sinks for state streams, and the in-memory ones the state code
// parses from and builds into.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pkg/errors/errors.hpp"

namespace marlin::framework::state {

// The end of the data, met before a read began.
inline const errors::Error& ErrEOF = errors::Fixed("EOF");
// The end of the data, met in the middle of a value.
inline const errors::Error& ErrUnexpectedEOF = errors::Fixed("unexpected EOF");

// A byte source: fills the buffer with up to its size; 0 bytes and no error means end.
class Reader {
 public:
  virtual ~Reader() = default;
  virtual errors::Result<int64_t> Read(std::span<uint8_t> buf) = 0;
};

// A byte sink: takes the bytes, reporting how many it accepted.
class Writer {
 public:
  virtual ~Writer() = default;
  virtual errors::Result<int64_t> Write(std::span<const uint8_t> bytes) = 0;
};

// Reads from a byte span it does not own.
class BytesReader : public Reader {
 public:
  explicit BytesReader(std::span<const uint8_t> data) : data_(data) {}
  errors::Result<int64_t> Read(std::span<uint8_t> buf) override;
  size_t Remaining() const { return data_.size() - pos_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

// Appends to a growable buffer.
class BufferWriter : public Writer {
 public:
  errors::Result<int64_t> Write(std::span<const uint8_t> bytes) override;
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// Reads at most limit bytes from another reader.
class LimitedReader : public Reader {
 public:
  LimitedReader(Reader& inner, uint64_t limit) : inner_(inner), left_(limit) {}
  errors::Result<int64_t> Read(std::span<uint8_t> buf) override;
  uint64_t Left() const { return left_; }

 private:
  Reader& inner_;
  uint64_t left_;
};

// Fills buf completely: ErrEOF when nothing was read, ErrUnexpectedEOF when the data
// ended part-way, or the reader's own error.
errors::Error ReadFull(Reader& r, std::span<uint8_t> buf);

// Reads exactly n bytes into out (replacing its content); errors as ReadFull. The
// buffer grows only as the bytes arrive, so a length taken from the data itself
// cannot make the caller allocate more than about twice what the data holds.
errors::Error ReadExactly(Reader& r, uint64_t n, std::vector<uint8_t>& out);

// Discards n bytes; ErrUnexpectedEOF (or ErrEOF for none) when the data ends first.
errors::Error Skip(Reader& r, uint64_t n);

// Reads to the end.
errors::Error Drain(Reader& r);

// Writes all bytes in one call to the sink.
errors::Error WriteAll(Writer& w, std::span<const uint8_t> bytes);

}  // namespace marlin::framework::state
