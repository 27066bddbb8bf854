/*
 * Moves text between UTF-8 strings and fixed-size fields of 8-bit or 16-bit units. Text bound for
 * a 16-bit field is first converted whole and then cut, so the cut is made in UTF-16 units, not
 * bytes. Conversion from UTF-8 runs through one decoder that advances its caller's index by at
 * least one byte per call, which is what ends the loop. The entry points that take a host pointer
 * check it for null before they pass it on.
 */
#include "pkg/plugin/helpers.hpp"

#include <cstring>

#include "pkg/framework/text/utf.hpp"

namespace marlin::plugin {

void putUTF8(char* field, size_t capacity, std::string_view text) {
  if (capacity == 0) return;
  size_t n = text.size();
  if (n > capacity - 1) {
    // The cut must not split a sequence, so n steps back while the first dropped byte is a
    // continuation byte. With capacity 4 and bytes 61 62 C3 A9, n starts at 3, finds A9, drops to
    // 2 and only "ab" is kept.
    n = capacity - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(field, text.data(), n);
  // n is at most capacity - 1, so at least one zero is written.
  std::memset(field + n, 0, capacity - n);
}

void copyStringToChar8(char* field, size_t capacity, std::string_view text) {
  if (field == nullptr) return;
  putUTF8(field, capacity, text);
}

namespace {

using framework::text::kReplacement;

// Decodes the sequence at text[i]; an invalid one consumes as many bytes as form a
// maximal prefix of a valid sequence (at least one) and yields U+FFFD.
char32_t decodeOne(std::string_view text, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  size_t need;
  char32_t cp;
  // Bounds for the next continuation byte. Some lead bytes narrow them for the first one, which
  // rejects overlong forms, surrogates and values above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2, cp = c & 0x0F;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates in UTF-8
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3, cp = c & 0x07;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    ++i;
    return kReplacement;
  }
  ++i;
  for (size_t k = 0; k < need; ++k) {
    if (i >= text.size()) return kReplacement;
    unsigned char b = byte(i);
    // The offending byte is not consumed and is decoded afresh: E2 82 41 gives U+FFFD, then "A".
    if (b < lo || b > hi) return kReplacement;
    lo = 0x80, hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  return cp;
}


}  // namespace

std::u16string utf8ToUTF16(std::string_view text) {
  std::u16string out;
  // No sequence yields more units than it has bytes, so this is enough room.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp = decodeOne(text, i);
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string utf16ToUTF8(std::u16string_view units) { return framework::text::UTF16ToUTF8(units); }

void putUTF16(uint16_t* field, size_t units, std::string_view text) {
  if (units == 0) return;
  std::u16string encoded = utf8ToUTF16(text);
  size_t keep = encoded.size();
  if (keep > units - 1) {
    keep = units - 1;
    // With 3 units and "a" plus a surrogate pair, keep is 2 and ends on the high half, so it drops
    // to 1.
    if (units > 1 && keep > 0 && framework::text::IsHighSurrogate(encoded[keep - 1])) --keep;
  }
  for (size_t k = 0; k < keep; ++k) field[k] = encoded[k];
  // Units after the terminator keep their old content, unlike in putUTF8.
  field[keep] = 0;
}

std::string takeUTF16(const uint16_t* field, size_t units) {
  size_t n = 0;
  while (n < units && field[n] != 0) ++n;
  return utf16ToUTF8(std::u16string(field, field + n));
}

void copyStringToTChar(std::string_view text, uint16_t* field, size_t units) {
  if (field == nullptr) return;
  putUTF16(field, units, text);
}

std::string stringFromTChar(const uint16_t* field) {
  if (field == nullptr) return {};
  // A field without a zero is read for its full 128 units.
  return takeUTF16(field, kString128Units);
}

}  // namespace marlin::plugin
