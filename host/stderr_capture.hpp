// Captures what the process writes to standard error (file descriptor 2) while it
// is active: the module writes its log lines there with no other way to reach them.
#pragma once

#include <string>

namespace marlin::testhost {

class StderrCapture {
 public:
  // Starts capturing; throws std::runtime_error when the redirection fails.
  StderrCapture();
  // Restores standard error if Finish was not called.
  ~StderrCapture();

  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Restores standard error and returns everything written meanwhile.
  std::string Finish();

 private:
  void restore();

  int saved_ = -1;
  int file_ = -1;
};

}  // namespace marlin::testhost
