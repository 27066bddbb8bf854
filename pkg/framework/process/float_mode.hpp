// The floating-point mode a block is rendered in. The audio output is defined bit for
// bit in plain IEEE arithmetic: round to nearest, subnormals kept as they are. Hosts
// leave their audio threads in other modes (flush-to-zero and denormals-are-zero are
// common, some leave a directed rounding mode behind), which would change samples a
// decaying signal runs through. So every entry that renders saves the thread's control
// register, sets the plug-in's mode when it differs, and puts the host's word back on
// the way out. Status flags raised meanwhile are the only trace left behind.
//
// The save is one register read; the write happens only when the host's mode differs,
// so a host already in the plain mode pays a read and a compare per call.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace marlin::framework::process {

#if defined(__x86_64__) || defined(__i386__)
// MXCSR: every exception masked (bits 7-12), round to nearest (bits 13-14 clear),
// flush-to-zero (bit 15) and denormals-are-zero (bit 6) off.
inline constexpr uint32_t kRenderControlWord = 0x1F80;
// The status flags (bits 0-5) say what happened, not how to compute.
inline constexpr uint32_t kControlStatusFlags = 0x3F;

inline uint32_t ReadFloatControl() { return _mm_getcsr(); }
inline void WriteFloatControl(uint32_t word) { _mm_setcsr(word); }
inline bool IsRenderMode(uint32_t word) { return (word & ~kControlStatusFlags) == kRenderControlWord; }
#elif defined(__aarch64__)
// FPCR: zero is IEEE default behaviour on every field: round to nearest (RMode,
// bits 22-23), no flush-to-zero (FZ, bit 24; FZ16, bit 19), NaN propagation rather
// than the default NaN (DN, bit 25), IEEE half precision (AHP, bit 26), no trapped
// exceptions (bits 8-12 and 15), and none of the alternative behaviours of FEAT_AFP
// (bits 0-2). The status flags live in FPSR, so the whole word is the mode.
inline constexpr uint64_t kRenderControlWord = 0;

// The memory clobbers keep the samples' loads and stores, and so the arithmetic
// between them, on their side of a mode change.
inline uint64_t ReadFloatControl() {
  uint64_t word;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(word) : : "memory");
  return word;
}
inline void WriteFloatControl(uint64_t word) { __asm__ __volatile__("msr fpcr, %0" : : "r"(word) : "memory"); }
inline bool IsRenderMode(uint64_t word) { return word == kRenderControlWord; }
#else
#error "the render floating-point mode is not defined for this processor"
#endif

// For the length of one entry into the plug-in. Not copyable: the saved word belongs to
// the scope that read it.
class RenderFloatMode {
 public:
  RenderFloatMode() noexcept : saved_(ReadFloatControl()), changed_(!IsRenderMode(saved_)) {
    if (changed_) WriteFloatControl(kRenderControlWord);
  }
  ~RenderFloatMode() {
    if (changed_) WriteFloatControl(saved_);
  }
  RenderFloatMode(const RenderFloatMode&) = delete;
  RenderFloatMode& operator=(const RenderFloatMode&) = delete;

 private:
  decltype(ReadFloatControl()) saved_;
  bool changed_;
};

}  // namespace marlin::framework::process
