// The host's state streams over a byte vector, with switches that make them behave
// like the streams real hosts hand out: fewer bytes per call than asked, failing
// part way, stalling, or answering counts that make no sense.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "clap/clap.h"

namespace marlin::testhost::clap {

struct StreamCall {
  uint64_t asked = 0;
  int64_t answered = 0;
};

// All off by default: every call moves all it is asked to.
struct OutStreamFaults {
  int64_t maxWrite = -1;  // at most this many bytes stored per call (-1: no limit)
  int64_t failAt = -1;    // once this many bytes are stored, write answers -1
  int64_t stallAt = -1;   // once this many bytes are stored, write answers 0
  std::optional<int64_t> answer{};  // write answers this whatever it stored
};

struct InStreamFaults {
  int64_t maxRead = -1;  // at most this many bytes per call (-1: no limit)
  int64_t failAt = -1;   // once this many bytes are read, read answers -1
  std::optional<int64_t> answer{};  // read answers this whatever it read
};

class OutStream {
 public:
  OutStream();
  explicit OutStream(OutStreamFaults faults);

  OutStream(const OutStream&) = delete;
  OutStream& operator=(const OutStream&) = delete;

  const clap_ostream_t* Stream() const { return &stream_; }

  OutStreamFaults faults;

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  const std::vector<StreamCall>& Calls() const { return calls_; }

 private:
  static int64_t write(const clap_ostream_t* stream, const void* buffer, uint64_t size);

  clap_ostream_t stream_;
  std::vector<uint8_t> bytes_;
  std::vector<StreamCall> calls_;
};

class InStream {
 public:
  explicit InStream(std::vector<uint8_t> content, InStreamFaults faults = {});

  InStream(const InStream&) = delete;
  InStream& operator=(const InStream&) = delete;

  const clap_istream_t* Stream() const { return &stream_; }

  InStreamFaults faults;

  // Bytes handed out so far.
  uint64_t Position() const { return pos_; }
  const std::vector<StreamCall>& Calls() const { return calls_; }

 private:
  static int64_t read(const clap_istream_t* stream, void* buffer, uint64_t size);

  clap_istream_t stream_;
  std::vector<uint8_t> bytes_;
  uint64_t pos_ = 0;
  std::vector<StreamCall> calls_;
};

}  // namespace marlin::testhost::clap
