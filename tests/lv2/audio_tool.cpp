// The LV2 host tests' audio files: "signal OUT" writes the stereo test input, "decay
// OUT" a tone that decays through the subnormal range into silence (on which a host's
// flush-to-zero mode would show), and "compare A B" says whether two files hold the
// same samples, bit for bit.
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "support/float_modes.hpp"

namespace {

constexpr int kRate = 48000;
constexpr int kFrames = kRate * 3 / 2;

// Two partials per side and a slow swell: enough movement for every grain size,
// and quiet enough that no output sample reaches the ±1 at which ecasound clips.
int writeSignal(const char* path) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path, SFM_WRITE, &info);
  if (!f) {
    std::fprintf(stderr, "signal: %s: %s\n", path, sf_strerror(nullptr));
    return 1;
  }
  std::vector<float> frames(2 * static_cast<size_t>(kFrames));
  const double tau = 2 * std::numbers::pi;
  for (int i = 0; i < kFrames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double swell = 0.5 + 0.5 * std::sin(tau * 1.5 * t);
    frames[2 * i] = static_cast<float>(0.2 * swell * std::sin(tau * 220 * t) + 0.05 * std::sin(tau * 1375 * t));
    frames[2 * i + 1] = static_cast<float>(0.2 * swell * std::sin(tau * 330 * t) + 0.05 * std::sin(tau * 2750 * t));
  }
  const bool ok = sf_writef_float(f, frames.data(), kFrames) == kFrames;
  sf_close(f);
  return ok ? 0 : 1;
}

bool writeStereo(const char* path, const std::vector<float>& left, const std::vector<float>& right) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path, SFM_WRITE, &info);
  if (!f) {
    std::fprintf(stderr, "%s: %s\n", path, sf_strerror(nullptr));
    return false;
  }
  std::vector<float> frames;
  for (size_t i = 0; i < left.size(); ++i) {
    frames.push_back(left[i]);
    frames.push_back(right[i]);
  }
  const auto n = static_cast<sf_count_t>(left.size());
  const bool ok = sf_writef_float(f, frames.data(), n) == n;
  sf_close(f);
  return ok;
}

int writeDecay(const char* path) {
  namespace ts = marlin::testsupport;
  return writeStereo(path, ts::DecayingTone(kFrames, 0), ts::DecayingTone(kFrames, 1)) ? 0 : 1;
}

bool readAll(const char* path, SF_INFO& info, std::vector<float>& samples) {
  info = {};
  SNDFILE* f = sf_open(path, SFM_READ, &info);
  if (!f) {
    std::fprintf(stderr, "compare: %s: %s\n", path, sf_strerror(nullptr));
    return false;
  }
  samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  const sf_count_t got = sf_readf_float(f, samples.data(), info.frames);
  sf_close(f);
  return got == info.frames;
}

int compare(const char* a, const char* b) {
  SF_INFO ia, ib;
  std::vector<float> sa, sb;
  if (!readAll(a, ia, sa) || !readAll(b, ib, sb)) return 1;
  if (ia.channels != ib.channels || ia.samplerate != ib.samplerate || ia.frames != ib.frames) {
    std::fprintf(stderr, "compare: %s has %d channels, %d Hz, %lld frames; %s has %d, %d Hz, %lld\n", a, ia.channels,
                 ia.samplerate, static_cast<long long>(ia.frames), b, ib.channels, ib.samplerate,
                 static_cast<long long>(ib.frames));
    return 1;
  }
  size_t differ = 0;
  size_t first = 0;
  float peak = 0;
  for (size_t i = 0; i < sa.size(); ++i) {
    peak = std::fmax(peak, std::fabs(sa[i]));
    if (std::memcmp(&sa[i], &sb[i], sizeof(float)) != 0 && differ++ == 0) first = i;
  }
  if (differ > 0) {
    const size_t ch = static_cast<size_t>(ia.channels);
    std::fprintf(stderr, "compare: %zu samples differ; first at frame %zu channel %zu: %.9g vs %.9g\n", differ,
                 first / ch, first % ch, static_cast<double>(sa[first]), static_cast<double>(sb[first]));
    return 1;
  }
  // Identical silence or clipped output would prove nothing about the sound.
  if (peak == 0 || peak >= 1) {
    std::fprintf(stderr, "compare: the files agree but their peak is %g\n", static_cast<double>(peak));
    return 1;
  }
  std::printf("compare: %zu samples identical, peak %g\n", sa.size(), static_cast<double>(peak));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "signal") == 0) return writeSignal(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "decay") == 0) return writeDecay(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "compare") == 0) return compare(argv[2], argv[3]);
  std::fprintf(stderr, "usage: %s signal OUT | decay OUT | compare A B\n", argv[0]);
  return 2;
}
