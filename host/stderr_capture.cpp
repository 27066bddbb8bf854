#include "host/stderr_capture.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace marlin::testhost {

// A temporary file rather than a pipe: a long stack trace cannot fill it and block
// the writer, which is this same thread.
StderrCapture::StderrCapture() {
  std::fflush(stderr);
  char path[] = "/tmp/quiverline-stderr-XXXXXX";
  file_ = mkstemp(path);
  if (file_ < 0) throw std::runtime_error("stderr capture: mkstemp failed");
  unlink(path);
  saved_ = dup(STDERR_FILENO);
  if (saved_ < 0 || dup2(file_, STDERR_FILENO) < 0) {
    close(file_);
    if (saved_ >= 0) close(saved_);
    throw std::runtime_error("stderr capture: redirection failed");
  }
}

StderrCapture::~StderrCapture() {
  restore();
  if (file_ >= 0) close(file_);
}

void StderrCapture::restore() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  saved_ = -1;
}

std::string StderrCapture::Finish() {
  restore();
  std::string out;
  if (file_ < 0) return out;
  char buf[4096];
  off_t at = 0;
  for (;;) {
    ssize_t n = pread(file_, buf, sizeof buf, at);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    at += n;
  }
  close(file_);
  file_ = -1;
  return out;
}

}  // namespace marlin::testhost
