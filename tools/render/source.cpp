#include "tools/render/source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "tools/render/failure.hpp"
#include "tools/render/text.hpp"

namespace quiverline::render {

SoundFileSource::SoundFileSource(const std::string& path) : path_(path) {
  const std::string cannot = "cannot read " + Quoted(path) + ": ";
  // Opening the file here rather than in libsndfile gives the system's own reason
  // for a missing or unreadable file.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Failure(kExitInput, cannot + std::strerror(errno));
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw Failure(kExitInput, cannot + "it is a folder");
  }
  file_ = sf_open_fd(fd, SFM_READ, &info_, SF_TRUE);
  if (!file_) {
    // libsndfile closes the descriptor only once it has opened the file.
    ::close(fd);
    throw Failure(kExitInput, cannot + "not an audio file libsndfile reads (" + sf_strerror(nullptr) + ")");
  }
  if (info_.channels < 1 || info_.channels > 2) {
    int channels = info_.channels;
    sf_close(file_);
    file_ = nullptr;
    throw Failure(kExitInput, cannot + std::to_string(channels) + " channels; only mono and stereo can be rendered");
  }
}

SoundFileSource::~SoundFileSource() {
  if (file_) sf_close(file_);
}

int64_t SoundFileSource::Frames() const {
  // Read from a pipe, a file may not tell its length.
  return info_.frames < 0 || info_.frames == SF_COUNT_MAX ? -1 : info_.frames;
}

int64_t SoundFileSource::Read(float* out, int64_t frames) {
  sf_count_t n = sf_readf_float(file_, out, frames);
  if (n < 0 || (n == 0 && sf_error(file_) != SF_ERR_NO_ERROR)) {
    throw Failure(kExitInput, "cannot read " + Quoted(path_) + ": " + sf_strerror(file_));
  }
  return n;
}

int64_t DemoSource::Read(float* out, int64_t frames) {
  // A rising arpeggio, one note every half second, each a plucked tone of three
  // harmonics, panned from left to right as it rises.
  static constexpr double kNotes[] = {220.0, 277.18, 329.63, 440.0, 554.37, 659.26, 880.0, 659.26};
  const int64_t noteFrames = kRate / 2;
  int64_t n = std::min<int64_t>(frames, kFrames - pos_);
  for (int64_t i = 0; i < n; ++i, ++pos_) {
    int64_t note = pos_ / noteFrames;
    double t = static_cast<double>(pos_ - note * noteFrames) / kRate;
    double f = kNotes[note];
    double envelope = std::exp(-5.0 * t) * std::min(1.0, t * 500.0);
    double s = std::sin(2 * M_PI * f * t) + 0.5 * std::sin(4 * M_PI * f * t) + 0.25 * std::sin(6 * M_PI * f * t);
    double pan = (static_cast<double>(note) + 0.5) / 8;
    out[2 * i] = static_cast<float>(0.3 * envelope * s * std::sqrt(1 - pan));
    out[2 * i + 1] = static_cast<float>(0.3 * envelope * s * std::sqrt(pan));
  }
  return n;
}

}  // namespace quiverline::render
