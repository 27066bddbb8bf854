/*
 * Turns fixed-size text fields, which may fill their whole capacity without a terminating zero,
 * into strings without reading beyond that capacity.
 */
#include "host/text.hpp"

#include <cstring>

#include "pkg/framework/text/utf.hpp"

namespace marlin::testhost {

std::string Utf8(const char16* units, size_t capacity) {
  if (!units) return {};
  size_t n = 0;
  while (n < capacity && units[n] != 0) ++n;
  return framework::text::UTF16ToUTF8(std::u16string(units, units + n));
}

std::string FieldText(const char* field, size_t capacity) { return std::string(field, strnlen(field, capacity)); }

}  // namespace marlin::testhost
