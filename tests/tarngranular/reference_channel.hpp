// A plain, line-by-line transcription of the grain engine, kept outside the core
// library as the yardstick for the optimised Channel: the tests demand bit-identical
// output from the two, and the benchmark measures the speed-up against it. Nothing
// here is clever on purpose; every step is written as the engine defines it, in its
// own source file as a plain implementation would be.
#pragma once

#include <cstdint>
#include <vector>

namespace marlin::tarngranular::reference {

struct grainStage {
  double state = 0;
  double envelope = 0;
  float fractional = 0;
  int64_t offset = 0;
};

class Channel {
 public:
  static constexpr int64_t kMaxStages = 16;

  int64_t Capacity() const { return static_cast<int64_t>(buffer.size()); }
  void Reserve(int64_t n);
  void Configure(int64_t s, int64_t n, double p);
  float Process(float input);

  // The same inspection calls as the optimised Channel, so tests drive both alike.
  grainStage Stage(int64_t i) const { return stages[i]; }
  int64_t Size() const { return size; }
  int64_t Count() const { return count; }
  int64_t Position() const { return position; }
  double StageMix() const { return stageMix; }
  double Pitch() const { return pitch; }
  double SampleStep() const { return sampleStep; }
  double EnvelopeStep() const { return envelopeStep; }
  const std::vector<float>& Buffer() const { return buffer; }

  std::vector<float> buffer;
  grainStage stages[kMaxStages] = {};
  int64_t size = 0;
  int64_t count = 0;
  int64_t position = 0;
  double stageMix = 0;
  double pitch = 0;
  double sampleStep = 0;
  double envelopeStep = 0;
};

}  // namespace marlin::tarngranular::reference
