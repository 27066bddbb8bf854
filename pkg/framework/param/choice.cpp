#include "pkg/framework/param/choice.hpp"

#include <cmath>
#include <string_view>

#include "pkg/errors/format.hpp"
#include "pkg/framework/param/errors.hpp"

namespace marlin::framework::param {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Letter case is folded for ASCII letters only; option names here are ASCII.
bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Length of the UTF-8 encoded white-space character at s[i], or 0: the ASCII
// blanks and the Unicode White_Space characters beyond them.
size_t spaceAt(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  unsigned c = b(i);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (c == 0xC2 && (b(i + 1) == 0x85 || b(i + 1) == 0xA0)) return 2;
  if (c == 0xE1 && b(i + 1) == 0x9A && b(i + 2) == 0x80) return 3;  // U+1680
  if (c == 0xE2 && b(i + 1) == 0x80) {
    unsigned d = b(i + 2);
    if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;
  }
  if (c == 0xE2 && b(i + 1) == 0x81 && b(i + 2) == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && b(i + 1) == 0x80 && b(i + 2) == 0x80) return 3;  // U+3000
  return 0;
}

std::string_view trimSpace(std::string_view s) {
  size_t start = 0;
  while (start < s.size()) {
    size_t n = spaceAt(s, start);
    if (n == 0) break;
    start += n;
  }
  // Trailing characters are found by trying each start of a sequence from the end.
  size_t end = s.size();
  while (end > start) {
    size_t found = 0;
    for (size_t len = 1; len <= 3 && len <= end - start; ++len) {
      if (spaceAt(s, end - len) == len) {
        found = len;
        break;
      }
    }
    if (found == 0) break;
    end -= found;
  }
  return s.substr(start, end - start);
}

}  // namespace

FormatFunc choiceFormatter(std::vector<ChoiceOption> options) {
  return [opts = std::move(options)](double v) -> std::string {
    for (const auto& o : opts) {
      if (o.Value == v) return o.Name;
    }
    // Comparing in double keeps NaN and huge values away from an integer cast.
    double i = std::trunc(v);
    if (i >= 0 && i < static_cast<double>(opts.size())) return opts[static_cast<size_t>(i)].Name;
    return "Unknown";
  };
}

ParseFunc choiceParser(std::vector<ChoiceOption> options) {
  return [opts = std::move(options)](std::string_view t) -> errors::Result<double> {
    std::string_view trimmed = trimSpace(t);
    for (const auto& o : opts) {
      // The name is compared as received, the aliases after trimming.
      if (equalFold(t, o.Name)) return {o.Value, {}};
      for (const auto& alias : o.Aliases) {
        if (equalFold(trimmed, alias)) return {o.Value, {}};
      }
    }
    return {0, errors::Errorf("%w: %s", {ErrUnknownOption, t})};
  };
}

// Reaches the builder's error list for the one error a choice adds itself.
class choiceBuilder {
 public:
  static void addError(Builder& b, errors::Error err) { b.errs.push_back(std::move(err)); }
};

Builder Choice(uint32_t id, std::string name, std::vector<ChoiceOption> options) {
  if (options.empty()) {
    Builder b = New(id, name);
    b.Formatter([](double) { return std::string(); }, nullptr);
    choiceBuilder::addError(b, errors::Errorf("%q: %w", {name, ErrNoOptions}));
    return b;
  }
  // The hooks keep their own copies of the options, so the caller's list may go
  // away once the parameter is built.
  double first = options.front().Value;
  double last = options.back().Value;
  int32_t steps = static_cast<int32_t>(options.size() - 1);
  FormatFunc format = choiceFormatter(options);
  ParseFunc parse = choiceParser(std::move(options));

  Builder b = New(id, std::move(name));
  b.Range(first, last).Steps(steps).Default(first).AddFlags(kIsList).Formatter(std::move(format), std::move(parse));
  return b;
}

}  // namespace marlin::framework::param
