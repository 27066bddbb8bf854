// The parameter model's fixed error values. Messages built from them wrap the value,
// so callers recognise the kind with errors::Is through any number of wraps.
#pragma once

#include "pkg/errors/errors.hpp"

namespace marlin::framework::param {

inline const errors::Error& ErrInvalidNumber = errors::Fixed("invalid number");
inline const errors::Error& ErrUnknownOption = errors::Fixed("unknown option");
inline const errors::Error& ErrMissingName = errors::Fixed("parameter name must not be empty");
inline const errors::Error& ErrInvalidRange = errors::Fixed("parameter max must be greater than min");
inline const errors::Error& ErrInvalidStepCount = errors::Fixed("invalid step count");
inline const errors::Error& ErrNoOptions =
    errors::Fixed("choice parameter requires at least one option");
inline const errors::Error& ErrDuplicateID = errors::Fixed("parameter ID already registered");

}  // namespace marlin::framework::param
