// The vector block kernel, written once over an instruction-set adapter and compiled
// once per instruction set (see block.hpp for the arrangement). Each lanes_*.cpp
// includes it after lanes_kernel.hpp, whose helpers it uses. Besides the types and
// conversions of lanes_kernel.hpp, the adapter provides: tile, the samples of a
// tile; liveMask and live(stages), the lanes in use; gatherAt, the widened buffer's
// samples at the lanes' indices; gain, advance, drift and fold, the steps of one
// sample that depend on neither the audio nor the channel (the plain forms below,
// or others with the same results); mulAdd and mulSubFrom, fused multiply-adds; and
// transpose, width rows of width doubles (a stride apart) into width columns.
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

// The fractional drifted by one sample, with one carry in single precision that
// brings it back into [0, 1], and the read index stepped on by one plus the carry.
// The masks are -1 where true, so subtracting up adds 1.
template <typename isa>
inline void plainDrift(typename isa::vf& fractional, typename isa::vm& index, typename isa::vd f,
                       typename isa::vd step) {
  using vf = typename isa::vf;
  using vm = typename isa::vm;
  const vf drifted = isa::narrow(step + f);
  const vm up = drifted > 1.0f;
  const vm down = drifted < 0.0f;
  fractional = up ? drifted - 1.0f : (down ? drifted + 1.0f : drifted);
  index = ((index + 1) - up) + down;
}

// A read index below 2 * size folded into [0, size).
template <typename isa>
inline typename isa::vm plainFold(typename isa::vm index, typename isa::vm size) {
  return index >= size ? index - size : index;
}

// out[c][0, m) = the ordered single-precision sum over the first count stages of
// the weighted outputs of m samples, weighted[c][k][lane] holding sample k of
// channel c. Each block of width samples by width stages is turned so that each
// stage's samples lie side by side, and the running sums of those samples take
// that block's stages at once. The blocks of different samples are independent, so
// their chains of additions overlap.
template <typename isa, int64_t channels, int64_t lanes, int64_t tile>
inline void sumTile(double (*weighted)[tile][lanes], int64_t count, int64_t m, float* const* out) {
  using vd = typename isa::vd;
  using vf = typename isa::vf;
  constexpr int64_t width = isa::width;
  constexpr int64_t vectors = tile / width;
  const int64_t used = (m + width - 1) / width;
  // The rows past m in the last vector hold no sample; zero keeps them defined.
  for (int64_t k = m; k < used * width; ++k) {
    for (int64_t c = 0; c < channels; ++c) {
      for (int64_t i = 0; i < lanes; ++i) weighted[c][k][i] = 0.0;
    }
  }
  vf sum[channels][vectors] = {};
  for (int64_t g = 0; g * width < count; ++g) {
    const int64_t stages = count - g * width;
    for (int64_t c = 0; c < channels; ++c) {
      for (int64_t v = 0; v < used; ++v) {
        vd column[width];
        isa::transpose(weighted[c][v * width] + g * width, lanes, column);
        // Single precision after every addition, in stage order, as one sample at a
        // time would: the lanes are different samples, never different stages.
        vf running = sum[c][v];
        for (int64_t j = 0; j < width; ++j) {
          if (j < stages) running = isa::narrow(column[j] + isa::widen(running));
        }
        sum[c][v] = running;
      }
    }
  }
  for (int64_t c = 0; c < channels; ++c) {
    alignas(64) float all[tile];
    for (int64_t v = 0; v < used; ++v) storeLanes(all + v * width, sum[c][v]);
    for (int64_t k = 0; k < m; ++k) out[c][k] = all[k];
  }
}

// The sums of one vector of width samples of one channel, rows[j][lane] holding
// sample j: the part of sumTile that a block kernel runs between the samples of
// the next tile, where the per-sample chains leave the vector units idle.
template <typename isa, int64_t lanes>
inline void sumVector(const double (*rows)[lanes], int64_t count, float* out) {
  using vd = typename isa::vd;
  using vf = typename isa::vf;
  constexpr int64_t width = isa::width;
  vf running = {};
  for (int64_t g = 0; g * width < count; ++g) {
    const int64_t stages = count - g * width;
    vd column[width];
    isa::transpose(rows[0] + g * width, lanes, column);
    for (int64_t j = 0; j < width; ++j) {
      if (j < stages) running = isa::narrow(column[j] + isa::widen(running));
    }
  }
  storeLanes(out, running);
}

// With mirrored, the widened buffer holds a copy of its first 2 * tile samples
// past the size, kept up to date while the tile writes them, so that an index that
// ran past the size still reads the right sample: a tile starts with every index
// below the size and moves each by at most two per sample. The indices are then
// folded once per tile instead of once per sample. It needs a size of at least
// 2 * tile, so that one fold suffices and no sample has two mirror places.
template <typename isa, int64_t channels, int64_t groups, bool mirrored>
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
    if constexpr (mirrored) {
      // A block shorter than a tile reads less far past the size.
      const int64_t needed = n < tile ? 2 * n + 2 : reach;
      for (int64_t j = 0; j < needed && j < reach; ++j) widened[c][size + j] = widened[c][j];
    }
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
  alignas(64) double weighted[interleaved ? 2 : 1][channels][tile][lanes];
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
        widened[c][position] = input[c][k];
      }
      if constexpr (mirrored) {
        if (position < reach) {
          for (int64_t c = 0; c < channels; ++c) widened[c][size + position] = input[c][k];
        }
      }
      position = position + 1 >= size ? 0 : position + 1;
      for (int64_t g = 0; g < groups; ++g) {
        vd x[channels];
        for (int64_t c = 0; c < channels; ++c) x[c] = isa::gatherAt(widened[c], index[g], live[g]);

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
          storeLanes(weighted[now][c][k] + g * width, y * gain);
        }
        isa::drift(fractional[g], index[g], f, step);
        if constexpr (!mirrored) index[g] = isa::fold(index[g], sizeLanes);
      }
      if (interleaved && k % every == every - 1 && pending > 0) {
        const int64_t u = vectors - pending--;
        const int64_t c = u % channels, v = u / channels;
        sumVector<isa, lanes>(weighted[last][c] + v * width, count, out[c] + previous + v * width);
      }
    }
    while (pending > 0) {
      const int64_t u = vectors - pending--;
      const int64_t c = u % channels, v = u / channels;
      sumVector<isa, lanes>(weighted[last][c] + v * width, count, out[c] + previous + v * width);
    }
    if (interleaved && m == tile && done + tile < n) {
      pending = vectors;
      previous = done;
      last = now;
    } else {
      float* to[channels];
      for (int64_t c = 0; c < channels; ++c) to[c] = out[c] + done;
      sumTile<isa, channels, lanes, tile>(weighted[now], count, m, to);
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

template <typename isa, int64_t channels, int64_t groups>
void runBlockSized(blockSide* sides, int64_t n) {
  if (sides[0].lanes->size >= 2 * isa::tile) return runBlock<isa, channels, groups, true>(sides, n);
  runBlock<isa, channels, groups, false>(sides, n);
}

// The instantiation for the stage count: as few groups as cover it.
template <typename isa, int64_t channels>
void runBlockFor(blockSide* sides, int64_t n) {
  constexpr int64_t width = isa::width;
  const int64_t groups = (sides[0].lanes->count + width - 1) / width;
  if constexpr (width >= 8) {
    if (groups <= 1) return runBlockSized<isa, channels, 1>(sides, n);
    return runBlockSized<isa, channels, 2>(sides, n);
  } else {
    switch (groups) {
      case 1:
        return runBlockSized<isa, channels, 1>(sides, n);
      case 2:
        return runBlockSized<isa, channels, 2>(sides, n);
      case 3:
        return runBlockSized<isa, channels, 3>(sides, n);
      default:
        return runBlockSized<isa, channels, 4>(sides, n);
    }
  }
}

template <typename isa>
void processBlockWith(blockSide* sides, int64_t sideCount, int64_t n) {
  if (sideCount == 2) return runBlockFor<isa, 2>(sides, n);
  runBlockFor<isa, 1>(sides, n);
}

}  // namespace
