// The host's IBStream over a byte vector, with switches that make it behave like the
// awkward streams real hosts hand out: not seekable, failing calls, short writes,
// reads in small pieces, or counts that make no sense.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host_object.hpp"
#include "vst3/vst3.h"

namespace marlin::testhost {

struct StreamCall {
  std::string method;  // "read", "write", "seek", "tell", "queryInterface", "addRef", "release"
  int64_t arg = 0;     // read/write: bytes asked for; seek: the position given
  int32_t mode = 0;    // seek's mode
  int64_t done = 0;    // read/write: the count reported; seek/tell: the position reported
  tresult result = kVst3ResultOk;
};

// All off by default: a plain, seekable, well-behaved stream.
struct StreamFaults {
  bool notSeekable = false;            // seek and tell answer kNotImplemented
  std::optional<tresult> seekFails;    // seek answers this and moves nothing
  std::optional<tresult> tellFails;    // tell answers this
  std::optional<tresult> readFails;    // read answers this and reads nothing
  std::optional<tresult> endFails;     // a read with nothing left answers this instead of 0 bytes
  std::optional<tresult> writeFails;   // write answers this and writes nothing
  int32_t maxRead = -1;                // at most this many bytes per read call (-1: no limit)
  int32_t maxWrite = -1;               // a short write: at most this many bytes stored and reported
  std::optional<int32_t> readCountAs;  // read reports this count whatever it read
};

class HostStream : public HostObject {
 public:
  HostStream() = default;
  explicit HostStream(std::vector<uint8_t> content, int64_t position = 0);

  Vst3IBStream* Stream() { return reinterpret_cast<Vst3IBStream*>(&face_); }

  StreamFaults faults;

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  int64_t Position() const { return pos_; }
  void SetPosition(int64_t pos) { pos_ = pos; }

  const std::vector<StreamCall>& Calls() const { return calls_; }
  // How many calls of this method were made.
  int Count(const std::string& method) const;
  void ClearLog() { calls_.clear(); }

 private:
  static const Vst3IBStreamVtbl vtbl;

  static tresult queryInterface(void* self, const char* iid, void** obj);
  static uint32_t addRef(void* self);
  static uint32_t release(void* self);
  static tresult read(void* self, void* buffer, int32_t numBytes, int32_t* numBytesRead);
  static tresult write(void* self, void* buffer, int32_t numBytes, int32_t* numBytesWritten);
  static tresult seek(void* self, int64_t pos, int32_t mode, int64_t* result);
  static tresult tell(void* self, int64_t* pos);

  Face<HostStream> face_{&vtbl, this};
  std::vector<uint8_t> bytes_;
  int64_t pos_ = 0;
  // A stream is used by one thread for one state call, so the log needs no lock.
  std::vector<StreamCall> calls_;
};

}  // namespace marlin::testhost
