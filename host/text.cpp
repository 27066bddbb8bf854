#include "host/text.hpp"

#include <cstring>

namespace marlin::testhost {

namespace {

void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool isHigh(char16 u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16 u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::string Utf8(const char16* units, size_t capacity) {
  std::string out;
  if (!units) return out;
  size_t n = 0;
  while (n < capacity && units[n] != 0) ++n;
  for (size_t i = 0; i < n; ++i) {
    char16 u = units[i];
    if (isHigh(u) && i + 1 < n && isLow(units[i + 1])) {
      append(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else if (isHigh(u) || isLow(u)) {
      append(out, 0xFFFD);
    } else {
      append(out, u);
    }
  }
  return out;
}

std::string FieldText(const char* field, size_t capacity) { return std::string(field, strnlen(field, capacity)); }

}  // namespace marlin::testhost
