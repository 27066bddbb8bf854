// The error kinds under the names the VST3 layer answers them by. They are the very
// values of pkg/errors/kinds.hpp, not copies, so errors::Is matches across the layers.
#pragma once

#include "pkg/errors/kinds.hpp"

namespace marlin::vst3 {

using errors::ErrorKind;
using errors::ErrorKindText;
using errors::KindError;

using errors::ErrInvalidArgument;
using errors::ErrInvalidLength;
using errors::ErrNilStream;
using errors::ErrNotImplemented;
using errors::ErrShortRead;
using errors::ErrShortWrite;
using errors::ErrStreamFailure;

}  // namespace marlin::vst3
