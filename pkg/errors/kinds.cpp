/*
 * Maps error numbers to their texts and to the fixed error values. A kind's text also stands in
 * its Fixed call in kinds.hpp, so a change has to be made in both places.
 */
#include "pkg/errors/kinds.hpp"

namespace marlin::errors {

std::string_view ErrorKindText(int32_t kind) {
  switch (kind) {
    case -1: return "not implemented";
    case -2: return "invalid argument";
    case -3: return "nil stream";
    case -4: return "short read";
    case -5: return "invalid length";
    case -6: return "stream failure";
    case -7: return "short write";
    default: return "unknown error";
  }
}

Error KindError(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::NotImplemented: return ErrNotImplemented;
    case ErrorKind::InvalidArgument: return ErrInvalidArgument;
    case ErrorKind::NilStream: return ErrNilStream;
    case ErrorKind::ShortRead: return ErrShortRead;
    case ErrorKind::InvalidLength: return ErrInvalidLength;
    case ErrorKind::StreamFailure: return ErrStreamFailure;
    case ErrorKind::ShortWrite: return ErrShortWrite;
  }
  // Reached only for a number without a named kind; each call makes a distinct error, so Is finds
  // it equal to no fixed value.
  return New(std::string(ErrorKindText(static_cast<int32_t>(kind))));
}

}  // namespace marlin::errors
