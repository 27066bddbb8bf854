// Failure containment for the exported call layer. A failure is anything that ends
// an operation abnormally: a thrown exception, or a broken internal check raised as
// Panic. The exported functions catch it, log one line with a stack trace of the
// failing thread, and answer the host with their documented failure result.
#pragma once

#include <exception>
#include <string>

#include "pkg/errors/format.hpp"

namespace marlin::plugin {

// A broken internal check. It captures the stack where it was raised, so the log
// shows where the check failed rather than where the failure was caught.
class Panic : public std::exception {
 public:
  explicit Panic(std::string what);
  const char* what() const noexcept override { return what_.c_str(); }
  const std::string& trace() const { return trace_; }

 private:
  std::string what_;
  std::string trace_;
};

// Raises a Panic when cond is false.
inline void Check(bool cond, const char* what) {
  if (!cond) throw Panic(what);
}

// A host structure the operation must read or fill.
template <typename T>
T* Require(T* p, const char* what) {
  if (p == nullptr) throw Panic(errors::Format("nil pointer: %s", {what}));
  return p;
}

// The stack of the calling thread as text, one frame a line.
std::string StackTrace(int skip);

// Writes "marlin: panic in <operation>: <description>\n<trace>\n" to standard error.
void logPanic(const char* operation, const std::string& description, const std::string& trace);

// Logs the failure currently being handled; call only inside a catch block.
void logCurrentFailure(const char* operation) noexcept;

// A value function: returns body()'s value, or the zero value after a contained failure.
template <typename T, typename F>
T recoverPanic(const char* operation, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    logCurrentFailure(operation);
    return T{};
  }
}

// A result-code function: returns body()'s result, or kResultFalse (1) after a
// contained failure.
template <typename F>
int32_t recoverPanicResult(const char* operation, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    logCurrentFailure(operation);
    return 1;
  }
}

}  // namespace marlin::plugin
