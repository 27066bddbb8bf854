// The message formats every error and log line is built with:
//   %s  a text unchanged (an error: its text)
//   %d  a decimal integer (with optional zero flag and width, e.g. %03d)
//   %X  an unsigned integer in upper-case hex (with optional zero flag and width, e.g. %08X)
//   %q  a text in double quotes with backslash escapes
//   %v  a value in its default form: a number in its shortest exact decimal form,
//       an error as its text, a text unchanged
//   %w  the text of an error; Errorf keeps that error as the cause
//   %%  a percent sign
// Keeping them in one place means each message text is written once and formats alike.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "pkg/errors/errors.hpp"

namespace marlin::errors {

class Arg {
 public:
  enum class Kind { Text, Signed, Unsigned, Float, Err };

  Arg(const char* s) : kind_(Kind::Text), text_(s ? s : "") {}
  Arg(std::string_view s) : kind_(Kind::Text), text_(s) {}
  Arg(const std::string& s) : kind_(Kind::Text), text_(s) {}
  Arg(const Error& e) : kind_(Kind::Err), err_(&e) {}
  Arg(double v) : kind_(Kind::Float), f_(v) {}
  Arg(float v) : kind_(Kind::Float), f_(static_cast<double>(v)) {}
  template <typename I, std::enable_if_t<std::is_integral_v<I> && std::is_signed_v<I>, int> = 0>
  Arg(I v) : kind_(Kind::Signed), i_(static_cast<int64_t>(v)) {}
  template <typename I, std::enable_if_t<std::is_integral_v<I> && std::is_unsigned_v<I> &&
                                             !std::is_same_v<I, bool>, int> = 0>
  Arg(I v) : kind_(Kind::Unsigned), u_(static_cast<uint64_t>(v)) {}

  Kind kind() const { return kind_; }
  std::string_view text() const { return text_; }
  const Error& err() const { return *err_; }
  int64_t i() const { return i_; }
  uint64_t u() const { return u_; }
  double f() const { return f_; }

 private:
  Kind kind_;
  std::string_view text_;
  const Error* err_ = nullptr;
  int64_t i_ = 0;
  uint64_t u_ = 0;
  double f_ = 0;
};

// Formats with the verbs above. A verb without a matching argument, or with an
// argument of the wrong kind, writes "%!" followed by the verb, so a mistake shows
// in the text instead of crashing a log line.
std::string Format(std::string_view format, std::initializer_list<Arg> args);

// Formats and returns an error whose text is the result; every %w argument that
// holds an error is kept as a cause.
Error Errorf(std::string_view format, std::initializer_list<Arg> args);

// A double in its shortest exact decimal form: exponent form (1e+06, 1.5e-07) when
// the decimal exponent is below -4 or at least 6; NaN, +Inf and -Inf for the specials.
std::string FormatShortest(double v);

// A text double-quoted with backslash escapes for quotes, backslashes, control
// characters and bytes that are not valid UTF-8.
std::string Quote(std::string_view s);

}  // namespace marlin::errors
