/*
 * Makes repeatable test tones and moves interleaved float samples to and from sound files through
 * libsndfile. Failed opens and short transfers become exceptions, and the file is closed before a
 * short transfer is reported.
 */
#include "render/audio_files.hpp"

#include <cmath>
#include <stdexcept>

namespace marlin::testhost {

// Starts at the channel's index and steps one frame at a time; the index must be below the channel
// count.
std::vector<float> Audio::Channel(int channel) const {
  std::vector<float> out;
  for (size_t i = static_cast<size_t>(channel); i < samples.size(); i += static_cast<size_t>(channels)) {
    out.push_back(samples[i]);
  }
  return out;
}

Audio TestSignal(int rate, int channels, int64_t frames, int format) {
  Audio a{rate, channels, format, {}};
  for (int64_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / rate;
    for (int ch = 0; ch < channels; ++ch) {
      // Because this is multiplied by t again in the phase, the heard pitch rises by 600 Hz per
      // second: channel 0 passes 800 Hz at t = 1.
      double sweep = 200.0 * (ch + 1) + 300.0 * t;
      // The amplitudes add up to at most 0.6, which leaves headroom in integer formats.
      a.samples.push_back(static_cast<float>(0.4 * std::sin(2 * M_PI * sweep * t) + 0.2 * std::sin(2 * M_PI * 55 * t)));
    }
  }
  return a;
}

void WriteAudio(const std::string& path, const Audio& audio) {
  SF_INFO info{};
  info.samplerate = audio.rate;
  info.channels = audio.channels;
  info.format = audio.format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) throw std::runtime_error("write " + path + ": " + sf_strerror(nullptr));
  sf_count_t n = sf_writef_float(f, audio.samples.data(), audio.Frames());
  sf_close(f);
  if (n != audio.Frames()) throw std::runtime_error("write " + path + ": short write");
}

Audio ReadAudio(const std::string& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) throw std::runtime_error("read " + path + ": " + sf_strerror(nullptr));
  Audio a{info.samplerate, info.channels, info.format, {}};
  a.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  sf_count_t n = sf_readf_float(f, a.samples.data(), info.frames);
  sf_close(f);
  if (n != info.frames) throw std::runtime_error("read " + path + ": short read");
  return a;
}

}  // namespace marlin::testhost
