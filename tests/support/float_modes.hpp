// Floating-point modes a host may leave its audio thread in, for tests that call the
// plug-in from such a thread. The register access is the framework's own; the modes
// here are the ones hosts are known to set.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "pkg/framework/process/float_mode.hpp"

namespace marlin::testsupport {

using ControlWord = decltype(framework::process::ReadFloatControl());

struct HostFloatMode {
  const char* name;
  ControlWord word;
};

// The plain mode first, then flush-to-zero with denormals-are-zero (what digital audio
// workstations and ecasound set) and round-toward-zero.
inline std::vector<HostFloatMode> HostFloatModes() {
#if defined(__x86_64__) || defined(__i386__)
  constexpr ControlWord plain = 0x1F80;
  return {{"plain", plain}, {"FTZ|DAZ", plain | 0x8000 | 0x0040}, {"round toward zero", plain | 0x6000}};
#elif defined(__aarch64__)
  // FPCR: FZ (bit 24), RMode (bits 22-23; 3 rounds toward zero), and for the last
  // mode every other field a host could leave set as well: DN (25), AHP (26), FZ16 (19).
  constexpr ControlWord fz = ControlWord{1} << 24;
  constexpr ControlWord towardZero = ControlWord{3} << 22;
  constexpr ControlWord others = (ControlWord{1} << 25) | (ControlWord{1} << 26) | (ControlWord{1} << 19);
  return {{"plain", 0}, {"FZ", fz}, {"round toward zero", towardZero}, {"FZ|DN|AHP|FZ16, toward zero", fz | towardZero | others}};
#endif
}

// Sets the thread's mode for the scope's length and puts the previous one back.
class ThreadFloatMode {
 public:
  explicit ThreadFloatMode(ControlWord word) : saved_(framework::process::ReadFloatControl()) {
    framework::process::WriteFloatControl(word);
  }
  ~ThreadFloatMode() { framework::process::WriteFloatControl(saved_); }
  ThreadFloatMode(const ThreadFloatMode&) = delete;
  ThreadFloatMode& operator=(const ThreadFloatMode&) = delete;

 private:
  ControlWord saved_;
};

// A tone that decays through the single-precision subnormal range into silence: the
// samples on which the floating-point mode shows. Left and right decay apart.
inline std::vector<float> DecayingTone(int64_t frames, int side) {
  std::vector<float> out(static_cast<size_t>(frames), 0.0f);
  // From 0.5 down to about 1e-46 over three quarters of the frames, then silence.
  const int64_t audible = frames * 3 / 4;
  const double perSample = (side == 0 ? 46.0 : 44.0) * 2.302585092994046 / static_cast<double>(audible);
  for (int64_t i = 0; i < audible; ++i) {
    const double t = static_cast<double>(i);
    out[static_cast<size_t>(i)] =
        static_cast<float>(0.5 * std::exp(-perSample * t) * std::sin(0.0575 * t * (side == 0 ? 1.0 : 1.3)));
  }
  return out;
}

}  // namespace marlin::testsupport
