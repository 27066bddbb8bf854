// The optimised Channel against the plain transcription over long random runs:
// every output bit and every stage field must be identical.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "internal/tarngranular/channel.hpp"
#include "tests/tarngranular/engines.hpp"
#include "tests/tarngranular/reference_channel.hpp"

namespace marlin::tarngranular {
namespace {

constexpr int64_t kCapacity = 44101;  // one second at 44.1 kHz plus one sample

struct runShape {
  double maxPitch;       // pitches are drawn from [-maxPitch, maxPitch]
  int64_t totalSamples;  // summed over all sequences
};

// Sizes are drawn half from the whole range and half from small lengths, where
// the read points wrap and shrinking below them happens often. A quarter of the
// chunks keep the previous configuration or change only the pitch, and some
// pitches are the exact values whose drift is 0, 1 or -0.5.
class randomRun {
 public:
  randomRun(uint32_t seed, double maxPitch) : rng_(seed), maxPitch_(maxPitch) {}

  void nextConfiguration(int64_t& size, int64_t& count, double& pitch) {
    const int64_t kind = uniform(0, 7);
    if (kind == 0) return;                  // unchanged
    if (kind == 1) {                        // pitch only
      pitch = drawPitch();
      return;
    }
    size = uniform(0, 1) == 0 ? uniform(1, kCapacity) : uniform(1, 64);
    count = uniform(1, 16);
    pitch = drawPitch();
  }

  int64_t chunkLength() { return uniform(0, 3) == 0 ? uniform(1, 8) : uniform(1, 3000); }

  float input() {
    // Mostly noise, sometimes silence, so that the all-pass memories also decay.
    if (silence_ > 0) {
      --silence_;
      return 0.0f;
    }
    if (uniform(0, 4999) == 0) silence_ = uniform(1, 2000);
    return std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng_);
  }

 private:
  int64_t uniform(int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng_); }

  double drawPitch() {
    switch (uniform(0, 9)) {
      case 0:
        return 0.0;
      case 1:
        return 12.0;
      case 2:
        return -12.0;
      default:
        // The processor hands over its pitch rounded to single precision.
        return static_cast<float>(std::uniform_real_distribution<double>(-maxPitch_, maxPitch_)(rng_));
    }
  }

  std::mt19937_64 rng_;
  double maxPitch_;
  int64_t silence_ = 0;
};

void expectSameStages(const Channel& got, const reference::Channel& want) {
  ASSERT_EQ(got.Position(), want.Position());
  for (int64_t i = 0; i < kMaxStages; ++i) {
    const grainStage g = got.Stage(i);
    const reference::grainStage w = want.Stage(i);
    ASSERT_EQ(std::bit_cast<uint64_t>(g.state), std::bit_cast<uint64_t>(w.state)) << "stage " << i;
    ASSERT_EQ(std::bit_cast<uint64_t>(g.envelope), std::bit_cast<uint64_t>(w.envelope)) << "stage " << i;
    ASSERT_EQ(std::bit_cast<uint32_t>(g.fractional), std::bit_cast<uint32_t>(w.fractional)) << "stage " << i;
    ASSERT_EQ(g.offset, w.offset) << "stage " << i;
  }
}

void crossCheck(const testing::engine& e, const runShape& shape) {
  int64_t done = 0;
  for (uint32_t seed = 1; done < shape.totalSamples; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    randomRun run(seed, shape.maxPitch);
    Channel channel;
    testing::setUp(channel, e);
    reference::Channel plain;
    channel.Reserve(kCapacity);
    plain.Reserve(kCapacity);

    int64_t size = 1, count = 1;
    double pitch = 0;
    // A fresh channel per sequence, so that start-up from all zeros is covered
    // again and again; about 200000 samples per sequence.
    for (int64_t inSequence = 0; inSequence < 200000 && done < shape.totalSamples;) {
      run.nextConfiguration(size, count, pitch);
      channel.Configure(size, count, pitch);
      plain.Configure(size, count, pitch);
      const int64_t n = run.chunkLength();
      for (int64_t k = 0; k < n; ++k) {
        const float in = run.input();
        const float got = channel.Process(in);
        const float want = plain.Process(in);
        ASSERT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(want))
            << "sample " << inSequence + k << " of the sequence; size " << size << ", count " << count
            << ", pitch " << pitch << ": got " << got << ", want " << want;
      }
      inSequence += n;
      done += n;
      ASSERT_NO_FATAL_FAILURE(expectSameStages(channel, plain));
    }
  }
}

class CrossCheck : public ::testing::TestWithParam<testing::engine> {
 protected:
  void SetUp() override {
    if (!testing::offered(GetParam())) GTEST_SKIP() << "instruction set not offered by this processor";
  }
};

// The range the processor uses: the vectorised kernel almost throughout.
TEST_P(CrossCheck, PitchesWithinAnOctave) { crossCheck(GetParam(), {12.0, 1'000'000}); }

// Beyond an octave up a fractional carries more than once per sample and the
// literal kernel takes over; the output must not change at the switch.
TEST_P(CrossCheck, PitchesBeyondAnOctave) { crossCheck(GetParam(), {30.0, 200'000}); }

INSTANTIATE_TEST_SUITE_P(Channels, CrossCheck, testing::kChannels, testing::engineName);

}  // namespace
}  // namespace marlin::tarngranular
