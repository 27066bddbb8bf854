/*
 * Implements errors as shared immutable nodes: copying an Error shares its node, which is what
 * lets identity survive wrapping. A value without a node means success and reads as empty text and
 * no causes.
 */
#include "pkg/errors/errors.hpp"

namespace marlin::errors {

namespace {
// Never destroyed: see Fixed.
const std::string& emptyText() {
  static const std::string& empty = *new std::string();
  return empty;
}
const std::vector<Error>& noCauses() {
  static const std::vector<Error>& none = *new std::vector<Error>();
  return none;
}
}  // namespace

const std::string& Error::Message() const { return node_ ? node_->message : emptyText(); }

const std::vector<Error>& Error::Causes() const { return node_ ? node_->causes : noCauses(); }

Error Error::Make(std::string message, std::vector<Error> causes) {
  Error e;
  e.node_ = std::make_shared<const Node>(Node{std::move(message), std::move(causes)});
  return e;
}

Error New(std::string message) { return Error::Make(std::move(message), {}); }

const Error& Fixed(std::string message) { return *new Error(New(std::move(message))); }

// Empty entries are dropped, so {none, A, B} gives the text of A, a line feed and the text of B,
// with two causes.
Error Join(std::vector<Error> errs) {
  std::vector<Error> kept;
  for (auto& e : errs) {
    if (e) kept.push_back(std::move(e));
  }
  if (kept.empty()) return Error{};
  std::string text;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) text += '\n';
    text += kept[i].Message();
  }
  return Error::Make(std::move(text), std::move(kept));
}

// Searches depth first. No error matches only no error.
bool Is(const Error& err, const Error& target) {
  if (!err) return !target;
  if (err == target) return true;
  for (const auto& cause : err.Causes()) {
    if (Is(cause, target)) return true;
  }
  return false;
}

}  // namespace marlin::errors
