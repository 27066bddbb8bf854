// Error values: an error is either nothing (success) or an immutable record with
// a message and the causes it wraps. Callers recognise a cause with Is(), which
// compares identity, so fixed values (ErrDuplicateID and friends) are created once
// and wrapped, never copied into new text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace marlin::errors {

class Error {
 public:
  Error() = default;

  // True when this holds an error.
  explicit operator bool() const { return node_ != nullptr; }

  // The full text; empty for no error.
  const std::string& Message() const;

  // The wrapped causes: one for a wrapping error, several for a joined one.
  const std::vector<Error>& Causes() const;

  // Identity: two values are equal when they are the same error (or both none).
  friend bool operator==(const Error& a, const Error& b) { return a.node_ == b.node_; }

  static Error Make(std::string message, std::vector<Error> causes);

 private:
  struct Node {
    std::string message;
    std::vector<Error> causes;
  };
  std::shared_ptr<const Node> node_;
};

// A fresh error with a fixed text and no cause.
Error New(std::string message);

// A fixed error value made once for the whole process: New, kept in storage that is
// never destroyed. Hosts may call the module from their own exit handlers, after the
// module's static objects would otherwise have been torn down, so every error value
// an export can return or test against must outlive them.
const Error& Fixed(std::string message);

// One error whose text is the texts of all given errors (none skipped) separated by
// single line feeds, keeping each as a cause. No errors give no error.
Error Join(std::vector<Error> errs);

// Whether target is err or any cause reachable from it.
bool Is(const Error& err, const Error& target);

// A result value: either a value or an error.
template <typename T>
struct Result {
  T value{};
  Error err;

  bool ok() const { return !err; }
};

}  // namespace marlin::errors
