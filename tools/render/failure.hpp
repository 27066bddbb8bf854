// How quiverline-render ends: the exit codes its help documents, and the failure
// that carries one of them up to main together with the message for the user.
#pragma once

#include <stdexcept>
#include <string>

namespace quiverline::render {

enum ExitCode : int {
  kExitOk = 0,
  kExitOutput = 1,  // the output file could not be written
  kExitUsage = 2,   // the command line: an option, a value, a program or format name
  kExitInput = 3,   // the input audio file or the automation file
  kExitPlugin = 4,  // the bundle does not load, or the plug-in refuses to run
};

class Failure : public std::runtime_error {
 public:
  Failure(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ExitCode Code() const { return code_; }

 private:
  ExitCode code_;
};

}  // namespace quiverline::render
