/*
 * Writes failure reports with a stack trace to standard error. A Panic brings the trace taken when
 * it was constructed, while other exceptions get one taken at the point of logging.
 */
#include "pkg/plugin/panic.hpp"

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <new>

namespace marlin::plugin {

std::string StackTrace(int skip) {
  void* frames[64];
  int n = backtrace(frames, 64);
  std::string out;
  char** symbols = backtrace_symbols(frames, n);
  for (int i = skip; i < n; ++i) {
    if (!out.empty()) out += '\n';
    out += "\t";
    // backtrace_symbols returns null when it cannot allocate; each frame then prints as "?", and
    // free accepts the null.
    out += symbols ? symbols[i] : "?";
  }
  std::free(symbols);
  return out;
}

Panic::Panic(std::string what) : what_(std::move(what)), trace_(StackTrace(2)) {}

void logPanic(const char* operation, const std::string& description, const std::string& trace) {
  std::string line = errors::Format("marlin: panic in %s: %v\n%s\n", {operation, description, trace});
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void logCurrentFailure(const char* operation) noexcept {
  try {
    try {
      // Rethrows the exception being handled to sort it by type; with none active this would end
      // the process. Panic must come before its base std::exception.
      throw;
    } catch (const Panic& p) {
      logPanic(operation, p.what(), p.trace());
    } catch (const std::exception& e) {
      logPanic(operation, e.what(), StackTrace(1));
    } catch (...) {
      logPanic(operation, "unknown failure", StackTrace(1));
    }
  } catch (...) {
    // Out of memory while formatting the report: say at least that much.
    static const char fallback[] = "marlin: panic while reporting a panic\n";
    std::fwrite(fallback, 1, sizeof fallback - 1, stderr);
  }
}

}  // namespace marlin::plugin
