// The progress bar on standard error: the share done, the audio seconds rendered and
// the speed in multiples of real time. It is shown only when standard error is a
// terminal, so logs and pipes receive nothing from it.
#pragma once

#include <chrono>
#include <cstdint>

namespace quiverline::render {

class Progress {
 public:
  // frames: the length of the render, or -1 when it is not known.
  Progress(bool enabled, double sampleRate, int64_t frames);

  // The render has reached frame done; redraws at most ten times a second.
  void Update(int64_t done);
  // The render is complete: draws the last state and ends the line.
  void Finish(int64_t done);
  // The render failed: ends a drawn line so that the message starts on its own.
  void Abandon();

  // Whether standard error is a terminal.
  static bool StderrIsTerminal();

 private:
  void draw(int64_t done);

  bool enabled_;
  bool drawn_ = false;
  double sampleRate_;
  int64_t frames_;
  const char* times_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace quiverline::render
