// Where the audio to render comes from: an audio file read through libsndfile, or
// the built-in demo phrase.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>

namespace quiverline::render {

class Source {
 public:
  virtual ~Source() = default;
  virtual int Channels() const = 0;
  virtual double SampleRate() const = 0;
  // The length in frames, or -1 when it is not known before the end (a pipe).
  virtual int64_t Frames() const = 0;
  // The libsndfile format of the file, 0 for the demo.
  virtual int Format() const = 0;
  // Up to frames interleaved frames into out; 0 at the end.
  virtual int64_t Read(float* out, int64_t frames) = 0;
};

class SoundFileSource : public Source {
 public:
  // Throws Failure(kExitInput) when the file is missing, cannot be read, is in a
  // format libsndfile does not read, or has other than one or two channels.
  explicit SoundFileSource(const std::string& path);
  ~SoundFileSource() override;

  SoundFileSource(const SoundFileSource&) = delete;
  SoundFileSource& operator=(const SoundFileSource&) = delete;

  int Channels() const override { return info_.channels; }
  double SampleRate() const override { return info_.samplerate; }
  int64_t Frames() const override;
  int Format() const override { return info_.format; }
  int64_t Read(float* out, int64_t frames) override;

 private:
  std::string path_;
  SF_INFO info_{};
  SNDFILE* file_ = nullptr;
};

// A four-second phrase of plucked notes in stereo at 48 kHz, the same on every run.
class DemoSource : public Source {
 public:
  int Channels() const override { return 2; }
  double SampleRate() const override { return kRate; }
  int64_t Frames() const override { return kFrames; }
  int Format() const override { return 0; }
  int64_t Read(float* out, int64_t frames) override;

 private:
  static constexpr int kRate = 48000;
  static constexpr int64_t kFrames = 4 * kRate;
  int64_t pos_ = 0;
};

}  // namespace quiverline::render
