// The named error kinds every layer shares. Each kind is one fixed error value, so a
// caller can ask errors::Is(err, errors::ErrStreamFailure) through any number of wraps;
// a format adapter turns them into its own result codes at its boundary.
#pragma once

#include <cstdint>
#include <string_view>

#include "pkg/errors/errors.hpp"

namespace marlin::errors {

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
Error KindError(ErrorKind kind);

inline const Error& ErrNotImplemented = Fixed("not implemented");
inline const Error& ErrInvalidArgument = Fixed("invalid argument");
inline const Error& ErrNilStream = Fixed("nil stream");
inline const Error& ErrShortRead = Fixed("short read");
inline const Error& ErrInvalidLength = Fixed("invalid length");
inline const Error& ErrStreamFailure = Fixed("stream failure");
inline const Error& ErrShortWrite = Fixed("short write");

}  // namespace marlin::errors
