#include "internal/tarngranular/channel.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

namespace marlin::tarngranular {

// The vector kernels are x86-64's (lanes_avx2.cpp, lanes_avx512.cpp); any other
// processor runs the baseline kernels, plain C++ that gives the same bits.
bool Channel::Supports(InstructionSet set) {
#if defined(__x86_64__)
  __builtin_cpu_init();
  switch (set) {
    case InstructionSet::Baseline:
      return true;
    case InstructionSet::Avx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case InstructionSet::Avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
  }
  return false;
#else
  return set == InstructionSet::Baseline;
#endif
}

Channel::InstructionSet Channel::Best() {
  if (Supports(InstructionSet::Avx512)) return InstructionSet::Avx512;
  if (Supports(InstructionSet::Avx2)) return InstructionSet::Avx2;
  return InstructionSet::Baseline;
}

namespace {

// Stamps start at 1, so that 0 names no contents. Drawn by whichever thread writes
// a channel's buffer; distinct instances may run on distinct threads.
std::atomic<uint64_t> lastStamp{0};

}  // namespace

Channel::Channel() {
  lanes_.kernel = &processLiteral;
  wrote();
  Use(Best());
}

void Channel::wrote() {
  stamp_ = lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
  zeroedFrom_ = kNothingZeroed;
}

// The stage counts from which the vector kernels beat the scalar one, as measured
// with bench/grain_engine_bench on an AVX-512 processor: below them the latency of
// the vector conversions outweighs the work they share.
void Channel::Use(InstructionSet set) {
  switch (set) {
    case InstructionSet::Baseline:
      return Use(set, kMaxStages + 1);
    case InstructionSet::Avx2:
      return Use(set, 7);
    case InstructionSet::Avx512:
      return Use(set, 6);
  }
  Use(set, kMaxStages + 1);
}

void Channel::Use(InstructionSet set, int64_t vectorFrom) {
  if (!Supports(set)) throw std::invalid_argument("tarngranular: instruction set not supported by this processor");
  if (vectorFrom < 1 || vectorFrom > kMaxStages + 1) throw std::invalid_argument("tarngranular: crossover outside 1 to 17");
  set_ = set;
  lanes_.vectorFrom = vectorFrom;
  switch (set) {
    case InstructionSet::Baseline:
      lanes_.vectorised = nullptr;
      block_ = &processBlockScalar;
      break;
#if defined(__x86_64__)
    case InstructionSet::Avx2:
      lanes_.vectorised = &processLanes4Avx2;
      block_ = &processBlockAvx2;
      break;
    case InstructionSet::Avx512:
      lanes_.vectorised = &processLanes8Avx512;
      block_ = &processBlockAvx512;
      break;
#else
    default:  // refused by Supports above
      break;
#endif
  }
  chooseKernel(lanes_);
}

void Channel::Reserve(int64_t n) {
  if (Capacity() >= n) return;
  std::vector<float> grown(static_cast<size_t>(n), 0.0f);
  std::copy(buffer_.begin(), buffer_.end(), grown.begin());
  buffer_.swap(grown);
  // Widened again by the next block call, on the thread (and with the floating-point
  // modes) that processes, as every sample the block calls widen.
  widened_.assign(static_cast<size_t>(2 * (n + kMirror)), 0.0);
  widenedCurrent_ = false;
  partnerStamp_ = 0;
  wrote();
}

void Channel::clearStage(int64_t i) {
  lanes_.state[i] = 0;
  lanes_.envelope[i] = 0;
  lanes_.offset[i] = 0;
  lanes_.fractional[i] = 0;
}

void Channel::Configure(int64_t size, int64_t count, double pitch) {
  if (size < 1 || size > Capacity()) throw std::out_of_range("tarngranular: grain size outside the reserved buffer");
  if (count < 1 || count > kMaxStages) throw std::out_of_range("tarngranular: stage count outside 1 to 16");
  laneState& s = lanes_;
  const bool respread = size != s.size || count != s.count;
  const bool repitch = pitch != pitch_ || std::isnan(pitch) || std::isnan(pitch_);

  if (respread) {
    // Samples below the old size stay; only the newly used part starts silent.
    if (size > s.size) {
      std::fill(buffer_.begin() + s.size, buffer_.begin() + size, 0.0f);
      for (int64_t i = s.size; i < size; ++i) widened_[static_cast<size_t>(2 * i)] = 0.0;
      // A pair partner's copy of these samples catches up on the next pair call.
      zeroedFrom_ = std::min(zeroedFrom_, s.size);
    }
    if (s.position >= size) s.position = 0;
    s.size = size;
    // Stages that fall away are zeroed; so are the lanes past the old count, which
    // the vectorised kernels run as padding but which count as zero stages.
    for (int64_t i = std::min(count, s.count); i < kMaxStages; ++i) clearStage(i);
    s.count = count;

    // Stage 0 keeps running; the others are spread evenly ahead of it, each with an
    // envelope phase equal to its delay over the size, so that with a rising pitch a
    // stage's window closes exactly where its read point crosses the write point.
    const double sz = static_cast<double>(size);
    const double b = static_cast<double>(s.fractional[0]) + static_cast<double>(s.offset[0]);
    const double d = b / sz;
    s.envelope[0] = d;
    const double e = 1.0 / static_cast<double>(count);
    for (int64_t i = 1; i < count; ++i) {
      const double m = (static_cast<double>(i) * e) + d;
      s.envelope[i] = m > 1 ? m - (std::ceil(m) - 1) : m;
      const double delay = ((static_cast<double>(i) * e) * sz) + b;
      // Rounding 0.500001 + delay to even floors the delay, except within about a
      // millionth below the next integer, where it rounds up and leaves a tiny
      // negative fractional.
      const int64_t t = static_cast<int64_t>(std::nearbyint(0.500001 + delay));
      s.offset[i] = t - 1;
      s.fractional[i] = static_cast<float>(delay - static_cast<double>(s.offset[i]));
      if (s.offset[i] > size) s.offset[i] = ((t - 2) % size) + 1;
    }
    s.stageMix = e;
  }
  if (repitch) {
    s.sampleStep = std::exp2(pitch / 12.0) - 1.0;
    pitch_ = pitch;
  }
  // The envelope step depends on the size and the drift only, and only a fresh
  // spread or drift can leave the steady state. A host repeats the same settings
  // block after block: then nothing here changes.
  if (respread || repitch) {
    s.envelopeStep = std::fabs(s.sampleStep / static_cast<double>(size));
    steady_ = false;
    pairedWith_.to = nullptr;
  }
  // The next per-sample call starts from the literal kernel, which fits every state
  // and picks the kernel for the sample after it; the block calls pick their own.
  s.kernel = &processLiteral;
}

// The block kernels run from a steady state on; the samples before it (the first
// after a shrink below stage 0's read point or a fresh spread that put a read point
// at size) and whole blocks beyond an octave up run through the per-sample kernels,
// which write the buffer only: the widened sample is written here.
bool Channel::runBlock(blockSide* sides, int64_t sideCount, int64_t n, blockKernel kernel, bool steady) {
  int64_t k = 0;
  for (; !steady && k < n && !inSteadyState(*sides[0].lanes); ++k) {
    float in[2];
    for (int64_t c = 0; c < sideCount; ++c) in[c] = sides[c].in[k];
    for (int64_t c = 0; c < sideCount; ++c) {
      laneState& s = *sides[c].lanes;
      const int64_t at = s.position;
      sides[c].out[k] = s.kernel(s, sides[c].buffer, in[c]);
      sides[c].widened[2 * at] = in[c];
    }
  }
  if (k < n) {
    blockSide rest[2];
    for (int64_t c = 0; c < sideCount; ++c) {
      rest[c] = sides[c];
      rest[c].in += k;
      rest[c].out += k;
    }
    kernel(rest, sideCount, n - k);
    // The next per-sample call, if any, starts from the literal kernel, which fits
    // every state and picks the kernel for the sample after it: cheaper than picking
    // one now after every block.
    for (int64_t c = 0; c < sideCount; ++c) sides[c].lanes->kernel = &processLiteral;
  }
  return steady || k < n;
}

void Channel::widenOwn() {
  if (widenedCurrent_) return;
  for (int64_t i = 0; i < lanes_.size; ++i) widened_[static_cast<size_t>(2 * i)] = buffer_[static_cast<size_t>(i)];
  widenedCurrent_ = true;
}

// The odd elements take the partner's samples: all of them for a partner whose
// buffer has been written since, else only those its Configure zeroed since.
void Channel::widenPartner(const Channel& partner) {
  const int64_t from = partnerStamp_ != partner.stamp_ ? 0 : partner.zeroedFrom_;
  for (int64_t i = from; i < lanes_.size; ++i) {
    widened_[static_cast<size_t>(2 * i + 1)] = partner.buffer_[static_cast<size_t>(i)];
  }
}

blockSide Channel::side(const float* in, float* out) {
  widenOwn();
  return {&lanes_, buffer_.data(), widened_.data(), in, out};
}

void Channel::Process(const float* in, float* out, int64_t n) {
  pairedWith_.to = nullptr;
  blockSide one = side(in, out);
  steady_ = runBlock(&one, 1, n, block_, steady_);
  wrote();
}

void Channel::ProcessPair(Channel& left, Channel& right, const float* inLeft, const float* inRight,
                          float* outLeft, float* outRight, int64_t n) {
  const bool paired = left.pairedWith_.to == &right && right.pairedWith_.to == &left;
  if (&left == &right || left.block_ != right.block_ || !(paired || sameControl(left.lanes_, right.lanes_))) {
    left.Process(inLeft, outLeft, n);
    right.Process(inRight, outRight, n);
    return;
  }
  // Both channels read and write the left's widened samples, interleaved.
  left.widenPartner(right);
  blockSide sides[2] = {left.side(inLeft, outLeft),
                        {&right.lanes_, right.buffer_.data(), left.widened_.data() + 1, inRight, outRight}};
  // The second channel has the first's control state, so the first's mark holds for both.
  left.steady_ = right.steady_ = runBlock(sides, 2, n, left.block_, left.steady_);
  left.pairedWith_.to = &right;
  right.pairedWith_.to = &left;
  left.wrote();
  right.wrote();
  right.widenedCurrent_ = false;
  left.partnerStamp_ = right.stamp_;
}

grainStage Channel::Stage(int64_t i) const {
  if (i < 0 || i >= kMaxStages) throw std::out_of_range("tarngranular: stage index outside 0 to 15");
  if (i >= lanes_.count) return grainStage{};
  return grainStage{lanes_.state[i], lanes_.envelope[i], lanes_.fractional[i], lanes_.offset[i]};
}

}  // namespace marlin::tarngranular
