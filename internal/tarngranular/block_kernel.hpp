// The vector block kernel, written once over an instruction-set adapter and compiled
// once per instruction set (see block.hpp for the arrangement). Each lanes_*.cpp
// includes it after lanes_kernel.hpp, whose helpers it uses. Besides the types and
// conversions of lanes_kernel.hpp, the adapter provides: tile, the samples of a
// tile; liveMask and live(stages), the lanes in use; readsByLane, whether gatherAt
// reads lane by lane (then it is told how many lanes of a group to read); gatherAt,
// each channel's widened samples at the lanes' indices (0 in the lanes not in use);
// gain, advance, drift and fold, the steps of one sample that depend on neither the
// audio nor the channel (the plain forms below, or others with the same results);
// mulAdd and mulSubFrom, fused multiply-adds; storePair, which stores the 128-bit
// pair p of a vector; and unpackLow and unpackHigh, which interleave the even or
// the odd lanes of two vectors.
//
// The lanes hold the stages; as few groups of width lanes as cover the stage count
// run side by side. Each sample of a tile writes the input into both buffers as the
// per-sample engine does, then runs every group: the read, the envelope, the
// all-pass filter of each channel and the drift. Instead of the offset, each lane
// carries its read index for the next sample, (offset + position) modulo size:
// while every offset stays in [0, size) the two advance together, so the index
// moves by one plus the carry. The weighted outputs of a tile are summed per
// channel, stage by stage in the defined order, with the tile's samples side by
// side in the lanes: once the tile is full, or, with a single group, a vector at a
// time while the next tile runs.
#pragma once

namespace {

using marlin::tarngranular::blockSide;
using marlin::tarngranular::kMirror;
using marlin::tarngranular::laneState;

// The steps of one sample that depend on neither the audio nor the channel, as
// defined; an adapter may compute them otherwise where the result is the same.
//
// The triangular window's gain at phase env.
template <typename isa>
inline typename isa::vd plainGain(typename isa::vd env, typename isa::vd mix) {
  using vd = typename isa::vd;
  using vl = typename isa::vl;
  const vd tilt = (env + env) - 1.0;
  return (1.0 - (vd)((vl)tilt & (vl{} + 0x7fffffffffffffff))) * mix;
}

// The phase advanced by one sample, folded once.
template <typename isa>
inline typename isa::vd plainAdvance(typename isa::vd env, typename isa::vd envelopeStep) {
  const typename isa::vd advanced = envelopeStep + env;
  return advanced >= 1.0 ? advanced - 1.0 : advanced;
}

// The carries a block can take. With a step of at least 0 and every fractional at
// least 0, a drift never goes below 0 and only carries up; with a step of at most
// 0 and every fractional at most 1, it never goes above 1 and only carries down.
// Both hold for every later sample of the block, so the block can leave out the
// test that never fires. A NaN step or fractional passes neither test and takes
// both carries, as the per-sample kernels do.
enum class carries { both, up, down };

// The fractional drifted by one sample, with one carry in single precision that
// brings it back into [0, 1], and the read index moved by the carry, and also
// stepped on by one if stepOn (otherwise the caller's base pointer steps on). The
// masks are -1 where true, so subtracting up adds 1.
template <typename isa, carries which, bool stepOn>
inline void plainDrift(typename isa::vf& fractional, typename isa::vm& index, typename isa::vd f,
                       typename isa::vd step) {
  using vf = typename isa::vf;
  using vm = typename isa::vm;
  const vf drifted = isa::narrow(step + f);
  const vm up = which != carries::down ? drifted > 1.0f : vm{};
  const vm down = which != carries::up ? drifted < 0.0f : vm{};
  if constexpr (which == carries::up) {
    fractional = up ? drifted - 1.0f : drifted;
  } else if constexpr (which == carries::down) {
    fractional = down ? drifted + 1.0f : drifted;
  } else {
    fractional = up ? drifted - 1.0f : (down ? drifted + 1.0f : drifted);
  }
  if constexpr (stepOn) index = index + 1;
  if constexpr (which != carries::down) index = index - up;
  if constexpr (which != carries::up) index = index + down;
}

// Which carries a block starting from these fractionals can take (see carries).
template <typename isa, int64_t groups>
inline carries carriesOf(const float* fractional, double step) {
  bool low = true, high = true;
  for (int64_t i = 0; i < groups * isa::width; ++i) {
    low = low && fractional[i] >= 0.0f;
    high = high && fractional[i] <= 1.0f;
  }
  if (step >= 0.0 && low) return carries::up;
  if (step <= 0.0 && high) return carries::down;
  return carries::both;
}

// A read index below 2 * size folded into [0, size).
template <typename isa>
inline typename isa::vm plainFold(typename isa::vm index, typename isa::vm size) {
  return index >= size ? index - size : index;
}

// A channel's weighted outputs over a tile, tile * lanes doubles, laid out so that
// the sum gets the samples of one stage side by side with one unpack. Each block of
// width samples (vector v) by width stages (group g) takes width * width doubles.
// In a block, each stage pair p (stages 2p and 2p + 1) has two runs of width
// doubles, one for the block's even samples and one for its odd samples, each
// holding those samples' pairs in order. A row, one sample's width stages, is then
// stored as its 128-bit pairs, which needs no shuffle; and unpacking the even run
// with the odd run gives the columns of both stages, where the row by row layout
// costs three shuffles per column in the sum.
template <typename isa, int64_t lanes>
inline double* blockOf(double* tile, int64_t v, int64_t g) {
  return tile + (v * (lanes / isa::width) + g) * isa::width * isa::width;
}

// Stores the weighted outputs of the first stages (a whole number of pairs) of
// group g of sample k: the sum reads no pair past the stage count.
template <typename isa, int64_t lanes>
inline void putRow(double* tile, int64_t k, int64_t g, typename isa::vd w, int64_t stages = isa::width) {
  constexpr int64_t width = isa::width;
  double* at = blockOf<isa, lanes>(tile, k / width, g) + (k % 2) * width + (k % width / 2) * 2;
  for (int64_t p = 0; p < width / 2 && 2 * p < stages; ++p) isa::storePair(at + p * 2 * width, w, p);
}

// The sums of the first count stages of the tile's vectors [0, used) of each
// channel, in stage order with single precision after every addition, as one
// sample at a time would: the lanes are different samples, never different stages.
// The stage is the outer loop, so that the chains of all vectors and channels
// advance side by side and their latencies overlap.
template <typename isa, int64_t channels, int64_t lanes, int64_t vectors>
[[gnu::always_inline]] inline void sumVectors(double* const* weighted, int64_t count, int64_t used, typename isa::vf (*sum)[vectors]) {
  using vd = typename isa::vd;
  constexpr int64_t width = isa::width;
  for (int64_t g = 0; g * width < count; ++g) {
    for (int64_t j = 0; j < width && g * width + j < count; j += 2) {
      const bool both = g * width + j + 1 < count;
      for (int64_t c = 0; c < channels; ++c) {
        for (int64_t v = 0; v < vectors; ++v) {
          if (v >= used) break;
          const double* run = blockOf<isa, lanes>(weighted[c], v, g) + j * width;
          const vd even = loadLanes<vd>(run);
          const vd odd = loadLanes<vd>(run + width);
          sum[c][v] = isa::narrow(isa::unpackLow(even, odd) + isa::widen(sum[c][v]));
          if (both) sum[c][v] = isa::narrow(isa::unpackHigh(even, odd) + isa::widen(sum[c][v]));
        }
      }
    }
  }
}

// out[c][0, m) = the ordered single-precision sum over the first count stages of
// the weighted outputs of m samples, weighted[c] holding channel c's tile. With
// full, m is the tile, and the sums can stay in registers.
// This and the helpers it calls are inlined whatever the inliner's budget for the
// unit, which the many instantiations exhaust: a call costs the kernel its
// registers across the call.
template <typename isa, int64_t channels, int64_t lanes, int64_t tile, bool full>
[[gnu::always_inline]] inline void sumTile(double (*weighted)[tile * lanes], int64_t count, int64_t m, float* const* out) {
  using vd = typename isa::vd;
  using vf = typename isa::vf;
  constexpr int64_t width = isa::width;
  constexpr int64_t vectors = tile / width;
  const int64_t used = full ? vectors : (m + width - 1) / width;
  // The rows past m in the last vector hold no sample; zero keeps them defined.
  for (int64_t k = m; k < used * width; ++k) {
    for (int64_t c = 0; c < channels; ++c) {
      for (int64_t g = 0; g * width < lanes; ++g) putRow<isa, lanes>(weighted[c], k, g, vd{});
    }
  }
  vf sum[channels][vectors] = {};
  double* tiles[channels];
  for (int64_t c = 0; c < channels; ++c) tiles[c] = weighted[c];
  sumVectors<isa, channels, lanes, vectors>(tiles, count, used, sum);
  for (int64_t c = 0; c < channels; ++c) {
    alignas(64) float all[tile];
    for (int64_t v = 0; v < used; ++v) storeLanes(all + v * width, sum[c][v]);
    for (int64_t k = 0; k < m; ++k) out[c][k] = all[k];
  }
}

// The sums of vector v, width samples, of one channel's tile: the part of sumTile
// that a block kernel runs between the samples of the next tile, where the
// per-sample chains leave the vector units idle.
template <typename isa, int64_t lanes>
[[gnu::always_inline]] inline void sumVector(double* weighted, int64_t v, int64_t count, float* out) {
  typename isa::vf running[1][1] = {};
  double* one = weighted + v * lanes * isa::width;  // vector v as a tile's vector 0
  sumVectors<isa, 1, lanes, 1>(&one, count, 1, running);
  storeLanes(out, running[0][0]);
}

// With mirrored, the widened buffer holds a copy of its first 2 * tile samples
// past the size, kept up to date while the tile writes them, so that an index that
// ran past the size still reads the right sample: a tile starts with every index
// below the size and moves each by at most two per sample. The indices are then
// folded once per tile instead of once per sample, and within a tile they leave
// out the step of one per sample: sample k of the tile reads from k samples past
// the widened buffer's start. It needs a size of at least 2 * tile, so that one
// fold suffices and no sample has two mirror places. which tells the carries the
// block can take (see carriesOf).
template <typename isa, int64_t channels, int64_t groups, int64_t reads, bool mirrored, carries which>
void runBlock(blockSide* sides, int64_t n) {
  using vd = typename isa::vd;
  using vf = typename isa::vf;
  using vm = typename isa::vm;
  constexpr int64_t width = isa::width;
  constexpr int64_t lanes = groups * width;
  constexpr int64_t tile = isa::tile;
  constexpr int64_t reach = 2 * tile;
  static_assert(reach <= kMirror, "the widened buffer has room for the mirror");

  laneState& s = *sides[0].lanes;
  const int64_t size = s.size;
  const int64_t count = s.count;
  int64_t position = s.position;

  float* buffer[channels];
  double* widened[channels];
  const float* in[channels];
  float* out[channels];
  for (int64_t c = 0; c < channels; ++c) {
    buffer[c] = sides[c].buffer;
    widened[c] = sides[c].widened;
    in[c] = sides[c].in;
    out[c] = sides[c].out;
  }
  if constexpr (mirrored) {
    // A block shorter than a tile reads less far past the size. Both lanes of the
    // widened elements are copied in one run: with one channel the other lane's
    // mirror is rewritten before any pair reads it.
    const int64_t needed = n < tile ? 2 * n + 2 : reach;
    const int64_t mirror = needed < reach ? needed : reach;
    __builtin_memcpy(widened[0] + 2 * size, widened[0], static_cast<size_t>(2 * mirror) * sizeof(double));
  }

  vd envelope[groups];
  vf fractional[groups];
  vm index[groups];
  vd state[channels][groups];
  {
    const int64_t next = position + 1 >= size ? 0 : position + 1;
    alignas(64) int32_t first[lanes];
    for (int64_t i = 0; i < lanes; ++i) {
      const int64_t at = s.offset[i] + next;
      first[i] = static_cast<int32_t>(at >= size ? at - size : at);
    }
    for (int64_t g = 0; g < groups; ++g) {
      envelope[g] = loadLanes<vd>(s.envelope + g * width);
      fractional[g] = loadLanes<vf>(s.fractional + g * width);
      index[g] = loadLanes<vm>(first + g * width);
      for (int64_t c = 0; c < channels; ++c) state[c][g] = loadLanes<vd>(sides[c].lanes->state + g * width);
    }
  }

  typename isa::liveMask live[groups];
  for (int64_t g = 0; g < groups; ++g) live[g] = isa::live(count - g * width);
  const vm sizeLanes = vm{} + static_cast<int32_t>(size);
  const vd mix = vd{} + s.stageMix;
  const vd step = vd{} + s.sampleStep;
  const vd envelopeStep = vd{} + s.envelopeStep;

  alignas(64) double input[channels][tile];
  // With one group the per-sample chains leave the vector units idle for part of
  // each sample. There are then two tiles of weighted outputs: while one is filled,
  // the sums of the one before are taken a vector at a time between its samples.
  // Only the block's last tile can be short, and its sums follow the loop. With more
  // groups the units are busy anyway, and each tile is summed when it is full.
  constexpr bool interleaved = groups == 1;
  constexpr int64_t vectors = channels * (tile / width);
  constexpr int64_t every = tile / vectors;
  alignas(64) double weighted[interleaved ? 2 : 1][channels][tile * lanes];
  int64_t pending = 0;  // vectors of the previous tile not summed yet
  int64_t previous = 0;  // where the previous tile starts in the block
  int64_t last = 0;      // which of the two holds the previous tile
  for (int64_t done = 0; done < n; done += tile) {
    const int64_t m = n - done < tile ? n - done : tile;
    const int64_t now = interleaved ? done / tile % 2 : 0;
    for (int64_t c = 0; c < channels; ++c) {
      for (int64_t k = 0; k < m; ++k) input[c][k] = in[c][done + k];
    }
    if constexpr (mirrored) {
      for (int64_t g = 0; g < groups; ++g) index[g] = isa::fold(index[g], sizeLanes);
    }
    for (int64_t k = 0; k < m; ++k) {
      for (int64_t c = 0; c < channels; ++c) {
        buffer[c][position] = in[c][done + k];
        widened[c][2 * position] = input[c][k];
      }
      if constexpr (mirrored) {
        if (position < reach) {
          for (int64_t c = 0; c < channels; ++c) widened[c][2 * (size + position)] = input[c][k];
        }
      }
      position = position + 1 >= size ? 0 : position + 1;
      for (int64_t g = 0; g < groups; ++g) {
        vd x[channels];
        const int64_t base = mirrored ? k : 0;
        const double* from[channels];
        for (int64_t c = 0; c < channels; ++c) from[c] = widened[c] + 2 * base;
        isa::template gatherAt<channels>(from, index[g], live[g], g + 1 < groups ? width : reads, x);

        const vd gain = isa::gain(envelope[g], mix);
        envelope[g] = isa::advance(envelope[g], envelopeStep);

        // The all-pass output is rounded to single precision before any further use.
        // f, x and y are single-precision values, so the products f * x and y * f
        // are exact in double: a fused multiply-add rounds once, exactly where the
        // separate sum rounds. (With NaN in the audio, which NaN comes out may differ.)
        const vd f = isa::widen(fractional[g]);
        for (int64_t c = 0; c < channels; ++c) {
          const vd y = isa::widen(isa::narrow(isa::mulAdd(f, x[c], state[c][g])));
          state[c][g] = isa::mulSubFrom(y, f, x[c]);
          putRow<isa, lanes>(weighted[now][c], k, g, y * gain, g + 1 < groups ? width : reads);
        }
        isa::template drift<which, !mirrored>(fractional[g], index[g], f, step);
        if constexpr (!mirrored) index[g] = isa::fold(index[g], sizeLanes);
      }
      if (interleaved && k % every == every - 1 && pending > 0) {
        const int64_t u = vectors - pending--;
        const int64_t c = u % channels, v = u / channels;
        sumVector<isa, lanes>(weighted[last][c], v, count, out[c] + previous + v * width);
      }
    }
    if constexpr (mirrored) {
      for (int64_t g = 0; g < groups; ++g) index[g] = index[g] + static_cast<int32_t>(m);
    }
    while (pending > 0) {
      const int64_t u = vectors - pending--;
      const int64_t c = u % channels, v = u / channels;
      sumVector<isa, lanes>(weighted[last][c], v, count, out[c] + previous + v * width);
    }
    if (interleaved && m == tile && done + tile < n) {
      pending = vectors;
      previous = done;
      last = now;
    } else {
      float* to[channels];
      for (int64_t c = 0; c < channels; ++c) to[c] = out[c] + done;
      // Only the last tile of an interleaved block is summed here.
      if (!interleaved && m == tile) {
        sumTile<isa, channels, lanes, tile, true>(weighted[now], count, m, to);
      } else {
        sumTile<isa, channels, lanes, tile, false>(weighted[now], count, m, to);
      }
    }
  }

  // Back to offsets: the index is the read point of the sample after the block.
  s.position = position;
  const int64_t next = position + 1 >= size ? 0 : position + 1;
  for (int64_t g = 0; g < groups; ++g) {
    if constexpr (mirrored) index[g] = isa::fold(index[g], sizeLanes);
    storeLanes(s.envelope + g * width, envelope[g]);
    storeLanes(s.fractional + g * width, fractional[g]);
    storeLanes(s.index + g * width, index[g]);
    for (int64_t c = 0; c < channels; ++c) storeLanes(sides[c].lanes->state + g * width, state[c][g]);
  }
  for (int64_t i = 0; i < lanes; ++i) {
    const int64_t offset = s.index[i] - next;
    s.offset[i] = offset < 0 ? offset + size : offset;
  }
  for (int64_t c = 1; c < channels; ++c) marlin::tarngranular::copyControl(s, *sides[c].lanes);
}

template <typename isa, int64_t channels, int64_t groups, int64_t reads>
void runBlockSized(blockSide* sides, int64_t n) {
  const laneState& s = *sides[0].lanes;
  if (s.size < 2 * isa::tile) return runBlock<isa, channels, groups, reads, false, carries::both>(sides, n);
  switch (carriesOf<isa, groups>(s.fractional, s.sampleStep)) {
    case carries::up:
      return runBlock<isa, channels, groups, reads, true, carries::up>(sides, n);
    case carries::down:
      return runBlock<isa, channels, groups, reads, true, carries::down>(sides, n);
    case carries::both:
      break;
  }
  runBlock<isa, channels, groups, reads, true, carries::both>(sides, n);
}

// The lanes of the last group in use, rounded up to pairs: gatherAt need not read
// the others (if the adapter reads lane by lane) and putRow need not store them.
// Chosen per block, it costs a branch per block instead of one per sample.
template <typename isa, int64_t channels, int64_t groups>
void runBlockReading(blockSide* sides, int64_t n) {
  constexpr int64_t width = isa::width;
  if constexpr (!isa::readsByLane) {
    return runBlockSized<isa, channels, groups, width>(sides, n);
  } else {
    const int64_t last = sides[0].lanes->count - (groups - 1) * width;
    if (last <= 2) return runBlockSized<isa, channels, groups, 2>(sides, n);
    if (last <= 4) return runBlockSized<isa, channels, groups, 4>(sides, n);
    if (last <= 6) return runBlockSized<isa, channels, groups, 6>(sides, n);
    return runBlockSized<isa, channels, groups, width>(sides, n);
  }
}

// The instantiation for the stage count: as few groups as cover it.
template <typename isa, int64_t channels>
void runBlockFor(blockSide* sides, int64_t n) {
  constexpr int64_t width = isa::width;
  const int64_t groups = (sides[0].lanes->count + width - 1) / width;
  if constexpr (width >= 8) {
    if (groups <= 1) return runBlockReading<isa, channels, 1>(sides, n);
    return runBlockReading<isa, channels, 2>(sides, n);
  } else {
    switch (groups) {
      case 1:
        return runBlockReading<isa, channels, 1>(sides, n);
      case 2:
        return runBlockReading<isa, channels, 2>(sides, n);
      case 3:
        return runBlockReading<isa, channels, 3>(sides, n);
      default:
        return runBlockReading<isa, channels, 4>(sides, n);
    }
  }
}

template <typename isa>
void processBlockWith(blockSide* sides, int64_t sideCount, int64_t n) {
  if (sideCount == 2) return runBlockFor<isa, 2>(sides, n);
  runBlockFor<isa, 1>(sides, n);
}

}  // namespace
