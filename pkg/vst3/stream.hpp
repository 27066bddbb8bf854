// The host's IBStream, wrapped for one state call. The wrapper holds no reference:
// the host lends the stream for the length of the call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "pkg/errors/errors.hpp"

namespace marlin::vst3 {

inline constexpr int32_t kMaxStreamCall = 2147483647;
inline constexpr int64_t kMaxReadAll = 268435456;  // 256 MiB
inline constexpr int32_t kSeekSet = 0;
inline constexpr int32_t kSeekEnd = 2;

// A stream call the host answered with something other than kResultOk.
// Its cause is ErrStreamFailure.
errors::Error StreamError(const char* op, int32_t code);

class StreamWrapper {
 public:
  explicit StreamWrapper(void* stream) : stream_(stream) {}

  errors::Result<int32_t> Read(std::span<uint8_t> buf);
  errors::Result<int32_t> Write(std::span<const uint8_t> bytes);
  errors::Result<int64_t> Seek(int64_t position, int32_t mode);
  errors::Result<int64_t> Tell();
  // Everything from the current position to the end, at most 256 MiB.
  errors::Result<std::vector<uint8_t>> ReadAll();

 private:
  errors::Result<std::vector<uint8_t>> readAllChunked();

  void* stream_;
};

// No wrapper for a null stream.
std::optional<StreamWrapper> NewStreamWrapper(void* stream);

}  // namespace marlin::vst3
