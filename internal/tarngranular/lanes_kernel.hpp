// The vector stage kernel, written once over an instruction-set adapter and
// compiled once per instruction set: each lanes_*.cpp includes this header after
// switching the compiler's target, so everything here is defined in an unnamed
// namespace and pulls in no library header of its own.
//
// Everything but the output sum is independent from stage to stage and runs over
// W stages at a time. The sum then adds the weighted stage outputs in stage order,
// rounding to single precision after every addition: a serial chain that the
// processor overlaps with the stage work of the next lanes and the next sample.
//
// The adapter isa provides the lane count width; the vector types vd (doubles), vl
// (64-bit integers, also the masks of vd comparisons), vf (floats) and vm (the
// masks of vf comparisons); widen (vf to vd), narrow (vd to vf, rounding to
// nearest), gather (the buffer samples at the lanes' 32-bit indices, widened) and
// storeIndex (vl lanes stored as 32-bit indices).
#pragma once

namespace {

template <typename T>
inline T loadLanes(const void* p) {
  T v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
inline void storeLanes(void* p, T v) {
  __builtin_memcpy(p, &v, sizeof v);
}

template <typename isa>
inline float processStages(marlin::tarngranular::laneState& s, float* buffer, float input) {
  using vd = typename isa::vd;
  using vl = typename isa::vl;
  using vf = typename isa::vf;
  using vm = typename isa::vm;
  constexpr int64_t width = isa::width;

  const int64_t size = s.size;
  buffer[s.position] = input;
  int64_t position = s.position + 1;
  if (position >= size) position = 0;
  s.position = position;
  const int64_t next = position + 1 >= size ? 0 : position + 1;

  const vl sizeL = vl{} + size;
  const vl nextL = vl{} + next;
  const vd mix = vd{} + s.stageMix;
  const vd step = vd{} + s.sampleStep;
  const vd envelopeStep = vd{} + s.envelopeStep;
  const vl magnitude = vl{} + 0x7fffffffffffffff;

  const int64_t count = s.count;
  float out = 0.0f;
  for (int64_t j = 0; j < count; j += width) {
    // The indices were worked out on the previous sample.
    const vd x = isa::gather(buffer, s.index + j);

    const vd env = loadLanes<vd>(s.envelope + j);
    const vd tilt = (env + env) - 1.0;
    const vd gain = (1.0 - (vd)((vl)tilt & magnitude)) * mix;
    const vd advanced = envelopeStep + env;
    storeLanes(s.envelope + j, advanced >= 1.0 ? advanced - 1.0 : advanced);

    // The all-pass output is rounded to single precision before any further use.
    const vf fractional = loadLanes<vf>(s.fractional + j);
    const vd f = isa::widen(fractional);
    const vd y = isa::widen(isa::narrow((f * x) + loadLanes<vd>(s.state + j)));
    storeLanes(s.state + j, x - (y * f));
    storeLanes(s.weighted + j, y * gain);

    // One carry in single precision brings the drifted fractional back into [0, 1].
    const vf drifted = isa::narrow(step + f);
    const vm up = drifted > 1.0f;
    const vm down = drifted < 0.0f;
    storeLanes(s.fractional + j, up ? drifted - 1.0f : (down ? drifted + 1.0f : drifted));

    // The masks are -1 where true: subtracting up and adding down moves the offset.
    const vl offset = loadLanes<vl>(s.offset + j);
    vl moved = (offset - __builtin_convertvector(up, vl)) + __builtin_convertvector(down, vl);
    moved = moved >= sizeL ? vl{} : moved;
    moved = moved < 0 ? moved + sizeL : moved;
    storeLanes(s.offset + j, moved);
    // The offset is now in [0, size) and so is the next position.
    const vl index = moved + nextL;
    isa::storeIndex(s.index + j, index >= sizeL ? index - sizeL : index);

    const int64_t last = j + width < count ? j + width : count;
    for (int64_t i = j; i < last; ++i) out = static_cast<float>(s.weighted[i] + static_cast<double>(out));
  }
  return out;
}

}  // namespace
