/*
 * Turns the text of a font manifest into entries, and keeps the entries of the embedded one for
 * the process. The text is cut into lines, each line is trimmed and split into fields, and the
 * size field is converted last. Those steps work on views into the text; strings are copied only
 * when an entry is stored. The first bad line ends parsing with its error and no entries.
 */
#include "internal/fontstore/manifest.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "internal/embed/embedded.hpp"
#include "internal/lifetime/lifetime.hpp"
#include "pkg/errors/format.hpp"

MARLIN_EMBEDDED(marlinFontManifest);

namespace marlin::fontstore {

namespace {

// Carriage return counts as space, so lines ending in CRLF parse the same; newline is absent
// because lines are split before trimming.
constexpr std::string_view kSpace = " \t\r\v\f";

std::string_view trim(std::string_view s) {
  const size_t first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  // A first non-space character exists here, so the search for the last one cannot fail.
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

std::vector<std::string_view> fields(std::string_view s) {
  std::vector<std::string_view> out;
  for (size_t at = s.find_first_not_of(kSpace); at != std::string_view::npos; at = s.find_first_not_of(kSpace, at)) {
    const size_t end = std::min(s.find_first_of(kSpace, at), s.size());
    out.push_back(s.substr(at, end - at));
    at = end;
  }
  return out;
}

// A signed decimal 64-bit integer with an optional sign and nothing else.
errors::Result<int64_t> parseSize(std::string_view s) {
  std::string_view digits = s;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec == std::errc::result_out_of_range) return {0, errors::Errorf("size %q out of range", {s})};
  // from_chars takes a minus itself; a second sign ("+-1") is no number.
  if (ec != std::errc() || end != digits.data() + digits.size() || (digits.size() < s.size() && digits[0] == '-')) {
    return {0, errors::Errorf("invalid size %q", {s})};
  }
  return {v, {}};
}

}  // namespace

errors::Result<std::vector<Entry>> ParseManifest(std::string_view text) {
  std::vector<Entry> entries;
  int64_t number = 0;
  // With "a\n" the second pass starts at 2, equal to the size, sees an empty line and moves on to
  // 3, which ends the loop.
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = trim(text.substr(at, end - at));
    at = end + 1;
    ++number;
    if (line.empty() || line.front() == '#') continue;
    const std::vector<std::string_view> f = fields(line);
    // A path containing a space yields a fifth field, so its line is rejected.
    if (f.size() != 4 || f[0].size() != 64) {
      return {{}, errors::Errorf("fontstore: manifest line %d: want SHA-256, size, store path and staged path", {number})};
    }
    auto size = parseSize(f[1]);
    if (size.err) return {{}, errors::Errorf("fontstore: manifest line %d: %v", {number, size.err})};
    entries.push_back({std::string(f[0]), size.value, std::string(f[2]), std::string(f[3])});
  }
  return {std::move(entries), {}};
}

const std::vector<Entry>& Manifest() {
  // The static is a reference, so no exit handler destroys the entries.
  static const std::vector<Entry>& entries = lifetime::KeepUntilUnload([] {
    const std::span<const uint8_t> bytes = MARLIN_EMBEDDED_BYTES(marlinFontManifest);
    auto parsed = ParseManifest(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (parsed.err) {
      std::fprintf(stderr, "%s\n", parsed.err.Message().c_str());
      std::abort();
    }
    return new std::vector<Entry>(std::move(parsed.value));
  }());
  return entries;
}

}  // namespace marlin::fontstore
