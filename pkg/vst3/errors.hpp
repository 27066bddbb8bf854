// The framework's named error kinds. Each kind is one fixed error value, so a caller
// can ask errors::Is(err, vst3::ErrStreamFailure) through any number of wraps.
#pragma once

#include <cstdint>
#include <string_view>

#include "pkg/errors/errors.hpp"

namespace marlin::vst3 {

enum class ErrorKind : int32_t {
  NotImplemented = -1,
  InvalidArgument = -2,
  NilStream = -3,
  ShortRead = -4,
  InvalidLength = -5,
  StreamFailure = -6,
  ShortWrite = -7,
};

// The fixed text of a kind; "unknown error" for any other number.
std::string_view ErrorKindText(int32_t kind);

// The one error value of a kind (for an unknown number: a new "unknown error").
errors::Error KindError(ErrorKind kind);

inline const errors::Error& ErrNotImplemented = errors::Fixed("not implemented");
inline const errors::Error& ErrInvalidArgument = errors::Fixed("invalid argument");
inline const errors::Error& ErrNilStream = errors::Fixed("nil stream");
inline const errors::Error& ErrShortRead = errors::Fixed("short read");
inline const errors::Error& ErrInvalidLength = errors::Fixed("invalid length");
inline const errors::Error& ErrStreamFailure = errors::Fixed("stream failure");
inline const errors::Error& ErrShortWrite = errors::Fixed("short write");

}  // namespace marlin::vst3
