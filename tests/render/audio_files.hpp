// Audio files for the render tool's tests, written and read with libsndfile.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace marlin::testhost {

struct Audio {
  int rate = 48000;
  int channels = 2;
  int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  std::vector<float> samples;  // interleaved

  int64_t Frames() const { return static_cast<int64_t>(samples.size()) / channels; }
  // One channel of the interleaved samples.
  std::vector<float> Channel(int channel) const;
};

// A few seconds' worth of tones that differ between the channels and are the same
// on every run: two swept sines and a low one under them.
Audio TestSignal(int rate, int channels, int64_t frames, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT);

// Throws std::runtime_error with libsndfile's reason when it fails.
void WriteAudio(const std::string& path, const Audio& audio);
Audio ReadAudio(const std::string& path);

}  // namespace marlin::testhost
