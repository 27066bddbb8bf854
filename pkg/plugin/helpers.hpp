// Copying texts into and out of the host's fixed-size fields. The host's 8-bit
// fields are always left zero-terminated and never end inside a UTF-8 sequence;
// its String128 fields never end on half a surrogate pair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace marlin::plugin {

inline constexpr size_t kString128Units = 128;

void putUTF8(char* field, size_t capacity, std::string_view text);
void copyStringToChar8(char* field, size_t capacity, std::string_view text);

void putUTF16(uint16_t* field, size_t units, std::string_view text);
std::string takeUTF16(const uint16_t* field, size_t units);
void copyStringToTChar(std::string_view text, uint16_t* field, size_t units = kString128Units);
std::string stringFromTChar(const uint16_t* field);

// UTF-8 to UTF-16; each invalid byte sequence becomes U+FFFD.
std::u16string utf8ToUTF16(std::string_view text);
// UTF-16 to UTF-8; each unpaired surrogate becomes U+FFFD.
std::string utf16ToUTF8(std::u16string_view units);

}  // namespace marlin::plugin
