// The UTF-16 text fields of VST3 records (String128 and the like) as UTF-8.
#pragma once

#include <cstddef>
#include <string>

#include "vst3/vst3.h"

namespace marlin::testhost {

// The units up to the first zero or the capacity, whichever comes first; an unpaired
// surrogate becomes U+FFFD.
std::string Utf8(const char16* units, size_t capacity = 128);

// An 8-bit text field up to its first zero or its capacity.
std::string FieldText(const char* field, size_t capacity);

}  // namespace marlin::testhost
