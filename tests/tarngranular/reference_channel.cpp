/*
 * Runs a granular delay one sample at a time: up to 16 stages read a shared ring buffer at
 * drifting offsets, and their outputs are summed under triangular envelopes. Reserve must come
 * before Configure, and Configure before Process, which divides by the size. Configure spreads the
 * stages evenly behind stage 0, whose place it keeps, and Process then moves them all on.
 */
#include "tests/tarngranular/reference_channel.hpp"

#include <cmath>

namespace marlin::tarngranular::reference {

void Channel::Reserve(int64_t n) {
  if (Capacity() >= n) return;
  std::vector<float> grown(static_cast<size_t>(n), 0.0f);
  for (size_t j = 0; j < buffer.size(); ++j) grown[j] = buffer[j];
  buffer.swap(grown);
}

void Channel::Configure(int64_t s, int64_t n, double p) {
  if (s != size || n != count) {
    if (s > size) {
      for (int64_t j = size; j < s; ++j) buffer[static_cast<size_t>(j)] = 0.0f;
    }
    if (position >= s) position = 0;
    size = s;
    if (n < count) {
      for (int64_t i = n; i < count; ++i) stages[i] = grainStage{};
    }
    count = n;
    const double b = static_cast<double>(stages[0].fractional) + static_cast<double>(stages[0].offset);
    const double d = b / static_cast<double>(s);
    stages[0].envelope = d;
    const double e = 1.0 / static_cast<double>(n);
    for (int64_t i = 1; i < n; ++i) {
      grainStage& st = stages[i];
      const double m = (static_cast<double>(i) * e) + d;
      st.envelope = m;
      if (m > 1) st.envelope = m - (std::ceil(m) - 1);
      const double delay = ((static_cast<double>(i) * e) * static_cast<double>(s)) + b;
      // The extra 0.500001 pushes near-whole delays upward: 4.9999995 becomes 5.5000005 and rounds
      // to 6, so the offset is 5 and the fractional slightly negative.
      const int64_t t = static_cast<int64_t>(std::nearbyint(0.500001 + delay));
      st.offset = t - 1;
      st.fractional = static_cast<float>(delay - static_cast<double>(st.offset));
      // Folds the offset into 1 to s: t = 12 with s = 4 gives 10 % 4 + 1 = 3.
      if (st.offset > s) st.offset = ((t - 2) % s) + 1;
    }
    stageMix = e;
  }
  if (p != pitch || std::isnan(p) || std::isnan(pitch)) {
    sampleStep = std::exp2(p / 12.0) - 1.0;
    pitch = p;
  }
  envelopeStep = std::fabs(sampleStep / static_cast<double>(s));
}

float Channel::Process(float input) {
  buffer[static_cast<size_t>(position)] = input;
  ++position;
  if (position >= size) position = 0;
  float out = 0.0f;
  for (int64_t i = 0; i < count; ++i) {
    grainStage& st = stages[i];
    // The position has already advanced, so offset 0 reads the oldest sample.
    int64_t index = (st.offset + position) % size;
    if (index < 0) index += size;
    const double env = st.envelope;
    const double gain = (1.0 - std::fabs((env + env) - 1.0)) * stageMix;
    st.envelope = envelopeStep + env;
    if (st.envelope >= 1) st.envelope -= 1;
    const double x = buffer[static_cast<size_t>(index)];
    const double f = st.fractional;
    const double y = static_cast<float>((f * x) + st.state);
    st.state = x - (y * f);
    st.fractional = static_cast<float>(sampleStep + f);
    out = static_cast<float>((y * gain) + static_cast<double>(out));
    // Strictly above 1, so a fractional of exactly 1 stays until the next sample.
    while (st.fractional > 1) {
      st.fractional -= 1.0f;
      ++st.offset;
    }
    while (st.fractional < 0) {
      st.fractional += 1.0f;
      --st.offset;
    }
    if (st.offset >= size) st.offset = 0;
    if (st.offset < 0) st.offset += size;
  }
  return out;
}

}  // namespace marlin::tarngranular::reference
