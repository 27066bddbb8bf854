/*
 * Builds message texts from a format string and typed arguments. Format and Errorf share one
 * parser, and Errorf also passes a list in which %w collects the causes. Numbers become text first
 * and are then padded to the width, while %q goes through Quote, which decodes UTF-8 to decide
 * what to escape. An unknown verb or a missing argument puts a marker in the text and does not
 * throw.
 */
#include "pkg/errors/format.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace marlin::errors {

std::string FormatShortest(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  if (v == 0) return std::signbit(v) ? "-0" : "0";

  // Shortest round-trip digits, read off the scientific form d.ddde±x.
  char buf[64];
  // Without a precision, to_chars gives the fewest digits that read back as the same double:
  // 1234.5 becomes 1.2345e+03, which leaves digits 12345 and exponent 3.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  bool negative = sci[0] == '-';
  if (negative) sci.erase(0, 1);
  size_t epos = sci.find('e');
  std::string mantissa = sci.substr(0, epos);
  int exponent = std::stoi(sci.substr(epos + 1));
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }

  std::string out = negative ? "-" : "";
  if (exponent < -4 || exponent >= 6) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += exponent < 0 ? '-' : '+';
    int mag = exponent < 0 ? -exponent : exponent;
    // At least two exponent digits, as in 1e+06.
    if (mag < 10) out += '0';
    out += std::to_string(mag);
    return out;
  }
  if (exponent < 0) {
    out += "0.";
    // The point sits before the digits: 1.2e-04 has digits 12 and needs three zeros, giving
    // 0.00012.
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
    return out;
  }
  // Exponent 3 means four integer digits, so 12345 splits into 1234.5; when there are fewer
  // digits, zeros fill up, as 1e+02 gives 100.
  size_t intDigits = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= intDigits) {
    out += digits;
    out.append(intDigits - digits.size(), '0');
  } else {
    out += digits.substr(0, intDigits);
    out += '.';
    out += digits.substr(intDigits);
  }
  return out;
}

namespace {

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when the bytes there
// are not a valid, shortest-form encoding of a scalar value.
size_t decodeUTF8(std::string_view s, size_t i, char32_t& cp) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  size_t n;
  char32_t min;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    // The lead byte gives the length, the top bits of the code point and the smallest value that
    // needs that length. E2 82 AC starts with 2 and builds 0x20AC.
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // Rejects overlong forms (C0 80 would decode to 0, below 0x80), surrogates and values past the
  // Unicode limit.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

void appendHex(std::string& out, const char* prefix, unsigned value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%s%0*x", prefix, width, value);
  out += buf;
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    size_t n = decodeUTF8(s, i, cp);
    if (n == 0) {
      // Only this byte is consumed, so decoding resumes at the next one. The cast keeps a byte
      // such as 0xFF from sign-extending: it prints as \xff.
      appendHex(out, "\\x", static_cast<unsigned char>(s[i]), 2);
      ++i;
      continue;
    }
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      default:
        if (cp < 0x20 || cp == 0x7F) {
          appendHex(out, "\\x", static_cast<unsigned>(cp), 2);
        } else if ((cp >= 0x80 && cp <= 0x9F) || cp == 0xAD || cp == 0x2028 || cp == 0x2029 ||
                   cp == 0xFEFF) {
          // Invisible or line-breaking code points would hide inside a one-line message.
          appendHex(out, "\\u", static_cast<unsigned>(cp), 4);
        } else {
          out.append(s.substr(i, n));
        }
    }
    i += n;
  }
  out += '"';
  return out;
}

namespace {

// Width counts bytes and never truncates. Zeros go after a minus sign: -5 at width 4 gives -005,
// not 00-5.
void appendPadded(std::string& out, const std::string& body, bool zero, int width) {
  int pad = width - static_cast<int>(body.size());
  if (pad <= 0) {
    out += body;
    return;
  }
  if (zero && !body.empty() && body[0] == '-') {
    out += '-';
    out.append(static_cast<size_t>(pad), '0');
    out.append(body, 1);
    return;
  }
  out.append(static_cast<size_t>(pad), zero ? '0' : ' ');
  out += body;
}

std::string integerText(const Arg& a) {
  return a.kind() == Arg::Kind::Signed ? std::to_string(a.i()) : std::to_string(a.u());
}

// One pass over fmt that takes the arguments in order, one per verb; surplus arguments are
// ignored. wrapped is null when called from Format, where %w then only writes text.
std::string format(std::string_view fmt, std::initializer_list<Arg> args,
                   std::vector<Error>* wrapped) {
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    if (c != '%' || i + 1 >= fmt.size()) {
      out += c;
      continue;
    }
    ++i;
    if (fmt[i] == '%') {
      out += '%';
      continue;
    }
    bool zero = false;
    int width = 0;
    // %03d gives zero and width 3, so 7 prints as 007.
    if (fmt[i] == '0') {
      zero = true;
      ++i;
    }
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
      width = width * 10 + (fmt[i] - '0');
      ++i;
    }
    // A format that ends before its verb stops here and writes nothing for it.
    if (i >= fmt.size()) break;
    char verb = fmt[i];
    if (next == args.end()) {
      out += "%!";
      out += verb;
      out += "(MISSING)";
      continue;
    }
    const Arg& a = *next++;
    bool isInt = a.kind() == Arg::Kind::Signed || a.kind() == Arg::Kind::Unsigned;
    switch (verb) {
      case 's':
      case 'v':
        if (a.kind() == Arg::Kind::Text) {
          appendPadded(out, std::string(a.text()), false, width);
        } else if (a.kind() == Arg::Kind::Err) {
          appendPadded(out, a.err() ? a.err().Message() : "<nil>", false, width);
        } else if (verb == 'v' && isInt) {
          appendPadded(out, integerText(a), zero, width);
        } else if (verb == 'v' && a.kind() == Arg::Kind::Float) {
          appendPadded(out, FormatShortest(a.f()), zero, width);
        } else {
          out += "%!s";
        }
        break;
      case 'd':
        if (isInt) {
          appendPadded(out, integerText(a), zero, width);
        } else {
          out += "%!d";
        }
        break;
      case 'X':
        if (isInt) {
          char buf[24];
          // A negative value prints as 64-bit two's complement, whatever the argument's original
          // type: -1 gives sixteen F digits, which buf holds.
          uint64_t v = a.kind() == Arg::Kind::Signed ? static_cast<uint64_t>(a.i()) : a.u();
          std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v));
          appendPadded(out, buf, zero, width);
        } else {
          out += "%!X";
        }
        break;
      case 'q':
        if (a.kind() == Arg::Kind::Text) {
          out += Quote(a.text());
        } else if (a.kind() == Arg::Kind::Err) {
          out += Quote(a.err().Message());
        } else {
          out += "%!q";
        }
        break;
      case 'w':
        if (a.kind() == Arg::Kind::Err) {
          out += a.err() ? a.err().Message() : "%!w(<nil>)";
          // Stores a copy, since the Arg only points at the caller's error; the copy shares the
          // node, so Is still recognises it. An empty error leaves its marker and no cause.
          if (wrapped && a.err()) wrapped->push_back(a.err());
        } else {
          out += "%!w";
        }
        break;
      default:
        out += "%!";
        out += verb;
    }
  }
  return out;
}

}  // namespace

std::string Format(std::string_view fmt, std::initializer_list<Arg> args) {
  return format(fmt, args, nullptr);
}

// Without a %w the error has no causes, like one from New.
Error Errorf(std::string_view fmt, std::initializer_list<Arg> args) {
  std::vector<Error> wrapped;
  std::string text = format(fmt, args, &wrapped);
  return Error::Make(std::move(text), std::move(wrapped));
}

}  // namespace marlin::errors
