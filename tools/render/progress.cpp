/*
 * Keeps one status line on standard error, redrawn in place by starting each draw with a carriage
 * return. Update limits how often that happens, while Finish and Abandon end the line; drawn_
 * records whether an unfinished line is on the screen. A disabled object writes nothing.
 */
#include "tools/render/progress.hpp"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

namespace quiverline::render {

namespace {

constexpr int kBarWidth = 30;

// "×" where the terminal speaks UTF-8, "x" elsewhere.
const char* timesSign() {
  // Until setlocale adopts the environment's character set, nl_langinfo would describe the "C"
  // locale. The call changes LC_CTYPE for the whole process.
  const char* set = std::setlocale(LC_CTYPE, "") ? nl_langinfo(CODESET) : nullptr;
  return set && std::strcmp(set, "UTF-8") == 0 ? "\u00d7" : "x";
}

}  // namespace

bool Progress::StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

Progress::Progress(bool enabled, double sampleRate, int64_t frames)
    : enabled_(enabled),
      sampleRate_(sampleRate),
      frames_(frames),
      times_(enabled ? timesSign() : "x"),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

void Progress::Update(int64_t done) {
  if (!enabled_) return;
  auto now = std::chrono::steady_clock::now();
  // The first call draws at once, because drawn_ is still false.
  if (drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  draw(done);
}

void Progress::Finish(int64_t done) {
  if (!enabled_) return;
  draw(done);
  std::fputs("\n", stderr);
  drawn_ = false;
}

void Progress::Abandon() {
  if (enabled_ && drawn_) std::fputs("\n", stderr);
  drawn_ = false;
}

void Progress::draw(int64_t done) {
  double seconds = static_cast<double>(done) / sampleRate_;
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  char speed[32] = "";
  // No speed is shown while no time has passed, which avoids dividing by zero. Ten seconds of
  // audio rendered in two give "5× real time".
  if (elapsed > 0) std::snprintf(speed, sizeof speed, "  %.0f%s real time", seconds / elapsed, times_);

  std::string line = "\r";
  if (frames_ > 0) {
    // The cap keeps filled at or below kBarWidth, since a negative count of dashes would break the
    // string constructor. For 24000 of 96000 frames the share is 0.25: 7 marks, 23 dashes and 25%.
    double share = std::min(1.0, static_cast<double>(done) / static_cast<double>(frames_));
    int filled = static_cast<int>(share * kBarWidth);
    char head[96];
    std::snprintf(head, sizeof head, "[%s%s] %3d%%  %.1f of %.1f s", std::string(filled, '#').c_str(),
                  std::string(kBarWidth - filled, '-').c_str(), static_cast<int>(share * 100), seconds,
                  static_cast<double>(frames_) / sampleRate_);
    line += head;
  } else {
    char head[48];
    std::snprintf(head, sizeof head, "%.1f s", seconds);
    line += head;
  }
  line += speed;
  line += "\x1b[K";  // clears what a longer earlier line left
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace quiverline::render
