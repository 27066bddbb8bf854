// The optimised Channel, per sample, per block and in pairs, against the plain
// transcription over long random runs: every output bit and every stage field must
// be identical.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "internal/tarngranular/channel.hpp"
#include "tests/support/float_modes.hpp"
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

// Runs n samples of fresh input through channels i and j as one pair call, or with
// i == j through channel i alone by the block call, and checks every output bit and
// every stage field against the plain engines.
void runAndCheck(Channel* channel, reference::Channel* plain, randomRun& run, size_t i, size_t j, size_t n) {
  std::vector<float> in[2], out[2];
  const size_t which[2] = {i, j};
  const size_t sides = i == j ? 1 : 2;
  for (size_t c = 0; c < sides; ++c) {
    in[c].resize(n);
    out[c].assign(n, 0.0f);
    for (float& v : in[c]) v = run.input();
  }
  const auto samples = static_cast<int64_t>(n);
  if (sides == 1) {
    channel[i].Process(in[0].data(), out[0].data(), samples);
  } else {
    Channel::ProcessPair(channel[i], channel[j], in[0].data(), in[1].data(), out[0].data(), out[1].data(), samples);
  }
  for (size_t c = 0; c < sides; ++c) {
    for (size_t k = 0; k < n; ++k) {
      ASSERT_EQ(std::bit_cast<uint32_t>(out[c][k]), std::bit_cast<uint32_t>(plain[which[c]].Process(in[c][k])))
          << "channel " << which[c] << ", sample " << k << " of " << n;
    }
    ASSERT_NO_FATAL_FAILURE(expectSameStages(channel[which[c]], plain[which[c]]));
  }
}

// How the optimised channels are fed: one sample at a time, a chunk at a time
// through the block call, or two channels side by side through the pair call.
enum class feeding { perSample, blocks, pairs };

// Channels 0 and 1 over n samples: as a pair, or one after the other by the block call.
void runTwo(Channel* channel, reference::Channel* plain, randomRun& run, feeding how, size_t n) {
  if (how == feeding::pairs) {
    ASSERT_NO_FATAL_FAILURE(runAndCheck(channel, plain, run, 0, 1, n));
    return;
  }
  ASSERT_NO_FATAL_FAILURE(runAndCheck(channel, plain, run, 0, 0, n));
  ASSERT_NO_FATAL_FAILURE(runAndCheck(channel, plain, run, 1, 1, n));
}

// The block calls also run in place (output over input) half of the time, and the
// pairs sometimes get a second channel configured differently, so that they run
// apart and the pair call falls back to one channel after the other. With tiny, a
// third of the chunks are subnormal.
void crossCheck(const testing::engine& e, const runShape& shape, feeding how, bool tiny = false) {
  const int64_t sides = how == feeding::pairs ? 2 : 1;
  int64_t done = 0;
  for (uint32_t seed = 1; done < shape.totalSamples; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    randomRun run(seed, shape.maxPitch);
    std::mt19937 choices(seed);
    Channel channel[2];
    reference::Channel plain[2];
    for (int64_t c = 0; c < sides; ++c) {
      testing::setUp(channel[c], e);
      channel[c].Reserve(kCapacity);
      plain[c].Reserve(kCapacity);
    }

    int64_t size = 1, count = 1;
    double pitch = 0;
    std::vector<float> in[2], out[2];
    // A fresh channel per sequence, so that start-up from all zeros is covered
    // again and again; about 200000 samples per sequence.
    for (int64_t inSequence = 0; inSequence < 200000 && done < shape.totalSamples;) {
      run.nextConfiguration(size, count, pitch);
      for (int64_t c = 0; c < sides; ++c) {
        const bool apart = c == 1 && choices() % 50 == 0;
        const double p = apart ? pitch + 1.0 : pitch;
        channel[c].Configure(size, count, p);
        plain[c].Configure(size, count, p);
      }
      const int64_t n = run.chunkLength();
      const bool inPlace = choices() % 2 == 0;
      const bool subnormal = tiny && choices() % 3 == 0;
      for (int64_t c = 0; c < sides; ++c) {
        in[c].resize(static_cast<size_t>(n));
        out[c].assign(static_cast<size_t>(n), 0.0f);
        for (float& v : in[c]) {
          v = run.input();
          // The exponent field cleared, without arithmetic, which the modes would flush.
          if (subnormal) v = std::bit_cast<float>(std::bit_cast<uint32_t>(v) & 0x807fffffu);
        }
        if (inPlace) out[c] = in[c];
      }
      const float* from[2] = {inPlace ? out[0].data() : in[0].data(), inPlace ? out[1].data() : in[1].data()};
      switch (how) {
        case feeding::perSample:
          for (int64_t k = 0; k < n; ++k) out[0][static_cast<size_t>(k)] = channel[0].Process(in[0][static_cast<size_t>(k)]);
          break;
        case feeding::blocks:
          channel[0].Process(from[0], out[0].data(), n);
          break;
        case feeding::pairs:
          Channel::ProcessPair(channel[0], channel[1], from[0], from[1], out[0].data(), out[1].data(), n);
          break;
      }
      for (int64_t c = 0; c < sides; ++c) {
        SCOPED_TRACE(::testing::Message() << "channel " << c);
        for (int64_t k = 0; k < n; ++k) {
          const float got = out[c][static_cast<size_t>(k)];
          const float want = plain[c].Process(in[c][static_cast<size_t>(k)]);
          ASSERT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(want))
              << "sample " << inSequence + k << " of the sequence; size " << size << ", count " << count
              << ", pitch " << pitch << ", chunk of " << n << ": got " << got << ", want " << want;
        }
        ASSERT_NO_FATAL_FAILURE(expectSameStages(channel[c], plain[c]));
      }
      inSequence += n;
      done += n;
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
TEST_P(CrossCheck, PitchesWithinAnOctave) { crossCheck(GetParam(), {12.0, 1'000'000}, feeding::perSample); }
TEST_P(CrossCheck, BlocksWithinAnOctave) { crossCheck(GetParam(), {12.0, 1'000'000}, feeding::blocks); }
TEST_P(CrossCheck, PairsWithinAnOctave) { crossCheck(GetParam(), {12.0, 500'000}, feeding::pairs); }

// Beyond an octave up a fractional carries more than once per sample and the
// literal kernel takes over; the output must not change at the switch.
TEST_P(CrossCheck, PitchesBeyondAnOctave) { crossCheck(GetParam(), {30.0, 200'000}, feeding::perSample); }
TEST_P(CrossCheck, BlocksBeyondAnOctave) { crossCheck(GetParam(), {30.0, 200'000}, feeding::blocks); }
TEST_P(CrossCheck, PairsBeyondAnOctave) { crossCheck(GetParam(), {30.0, 100'000}, feeding::pairs); }

// Hosts process with subnormals flushed to zero and read as zero. The block calls
// widen and round every value where the per-sample engine does, so they agree with
// it under those modes too.
TEST_P(CrossCheck, BlocksAndPairsWithSubnormalsFlushed) {
  // Flush to zero (with denormals-are-zero on x86-64): the hosts' mode.
  const testsupport::ThreadFloatMode flushed(testsupport::HostFloatModes()[1].word);
  crossCheck(GetParam(), {12.0, 100'000}, feeding::blocks, true);
  crossCheck(GetParam(), {12.0, 100'000}, feeding::pairs, true);
}

// A fresh spread can leave a stage a fractional a little below 0 (here stage 5 of
// 6 at a size of 132). With the pitch going up by less than that per sample, its
// first drift still carries down, although a rising drift otherwise only carries up.
TEST_P(CrossCheck, BlocksAndPairsFromANegativeFractional) {
  for (const feeding how : {feeding::blocks, feeding::pairs}) {
    for (const double pitch : {1e-13, 2.0, -7.0}) {
      SCOPED_TRACE(::testing::Message() << "pitch " << pitch << (how == feeding::pairs ? ", pairs" : ", blocks"));
      Channel channel[2];
      reference::Channel plain[2];
      for (int64_t c = 0; c < 2; ++c) {
        testing::setUp(channel[c], GetParam());
        channel[c].Reserve(kCapacity);
        plain[c].Reserve(kCapacity);
        channel[c].Configure(132, 6, pitch);
        plain[c].Configure(132, 6, pitch);
      }
      ASSERT_LT(channel[0].Stage(5).fractional, 0.0f);
      randomRun run(7, 12.0);
      for (int64_t chunk = 0; chunk < 4; ++chunk) {
        SCOPED_TRACE(::testing::Message() << "chunk " << chunk << " of 300 samples");
        ASSERT_NO_FATAL_FAILURE(runTwo(channel, plain, run, how, 300));
      }
    }
  }
}

// A pair reads both channels' samples from one interleaved copy kept by the left
// channel. Three channels configured alike all along take turns: in pairs either
// way round and with either partner, alone, one sample at a time, shrunk and grown
// again between calls (which zeroes part of a buffer without processing), and
// regrown in capacity. Every partner's samples must be the current ones.
TEST_P(CrossCheck, PairsFollowEveryChangeToAPartnersBuffer) {
  Channel channel[3];
  reference::Channel plain[3];
  for (int64_t c = 0; c < 3; ++c) {
    testing::setUp(channel[c], GetParam());
    channel[c].Reserve(3000);
    plain[c].Reserve(3000);
  }
  std::mt19937 choices(11);
  randomRun run(11, 12.0);
  auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(choices); };
  auto configure = [&](int64_t size, double pitch) {
    for (int64_t c = 0; c < 3; ++c) {
      channel[c].Configure(size, 7, pitch);
      plain[c].Configure(size, 7, pitch);
    }
  };
  int64_t size = 2000;
  configure(size, 3.0);
  for (int64_t step = 0; step < 400; ++step) {
    const int64_t kind = pick(0, 5);
    SCOPED_TRACE(::testing::Message() << "step " << step << ", kind " << kind);
    if (kind == 4) {
      const int64_t smaller = pick(1, size);
      configure(smaller, 3.0);
      size = pick(smaller, 3000);
      configure(size, step % 2 == 0 ? 3.0 : -5.0);
    } else if (kind == 5 && step % 50 == 5) {
      channel[pick(0, 2)].Reserve(3000 + step);
    }
    const auto n = static_cast<size_t>(pick(1, 400));
    // A left, a right and the one left over, which runs alone by the block call or
    // sample by sample.
    const auto left = static_cast<size_t>(pick(0, 2));
    const auto right = (left + static_cast<size_t>(pick(1, 2))) % 3;
    const size_t alone = 3 - left - right;
    SCOPED_TRACE(::testing::Message() << "size " << size);
    ASSERT_NO_FATAL_FAILURE(runAndCheck(channel, plain, run, left, right, n));
    if (pick(0, 1) == 0) {
      ASSERT_NO_FATAL_FAILURE(runAndCheck(channel, plain, run, alone, alone, n));
    } else {
      for (size_t k = 0; k < n; ++k) {
        const float v = run.input();
        ASSERT_EQ(std::bit_cast<uint32_t>(channel[alone].Process(v)), std::bit_cast<uint32_t>(plain[alone].Process(v)))
            << "channel " << alone << ", sample " << k << " of " << n;
      }
    }
  }
}

// A block call that ran the block kernel leaves the channel marked steady, and the
// next block call trusts the mark. A Configure between the two that leaves the
// steady state must take effect from the first sample of the next block: a drift
// beyond an octave needs two carries per sample, and a grain shrunk below stage 0's
// read point needs the literal kernel's true remainder.
TEST_P(CrossCheck, ConfigureBetweenBlocksTakesEffect) {
  struct change {
    const char* name;
    int64_t size, count;
    double pitch;
  };
  const change changes[] = {{"drift beyond an octave", 200, 4, 19.0},
                            {"shrunk below stage 0's read point", 20, 4, 2.0},
                            {"re-spread with more stages", 200, 9, 2.0},
                            {"back within an octave", 200, 4, -5.0}};
  for (const feeding how : {feeding::blocks, feeding::pairs}) {
    for (const change& to : changes) {
      SCOPED_TRACE(::testing::Message() << to.name << (how == feeding::pairs ? ", pairs" : ", blocks"));
      Channel channel[2];
      reference::Channel plain[2];
      for (int64_t c = 0; c < 2; ++c) {
        testing::setUp(channel[c], GetParam());
        channel[c].Reserve(256);
        plain[c].Reserve(256);
      }
      randomRun run(11, 12.0);
      // Steady at +2 first, then the change, then the same again, which keeps the mark.
      const change steps[] = {{"", 200, 4, 2.0}, to, to};
      for (const change& step : steps) {
        SCOPED_TRACE(::testing::Message() << "after Configure(" << step.size << ", " << step.count << ", "
                                          << step.pitch << ")");
        for (int64_t c = 0; c < 2; ++c) {
          channel[c].Configure(step.size, step.count, step.pitch);
          plain[c].Configure(step.size, step.count, step.pitch);
        }
        ASSERT_NO_FATAL_FAILURE(runTwo(channel, plain, run, how, 300));
      }
    }
  }
}

// Two channels that ran a shared pair call are taken to be alike on the next pair
// call without comparing them, until either changes on its own. Here the second
// channel b does, between two pair calls of a and b, in each way it can; the second
// pair call must then run them apart. c is a third channel, alike with both until
// then, that ran a pair call with a before b did.
TEST_P(CrossCheck, PairsThatWentApartRunApart) {
  enum class apart { perSample, block, configure, copied };
  for (const apart how : {apart::perSample, apart::block, apart::configure, apart::copied}) {
    SCOPED_TRACE(::testing::Message() << "apart by " << static_cast<int>(how));
    Channel channel[3];
    reference::Channel plain[3];
    for (int64_t c = 0; c < 3; ++c) {
      testing::setUp(channel[c], GetParam());
      channel[c].Reserve(256);
      plain[c].Reserve(256);
      channel[c].Configure(200, 4, 2.0);
      plain[c].Configure(200, 4, 2.0);
    }
    randomRun run(13, 12.0);
    auto check = [&](size_t i, size_t j, size_t n) { runAndCheck(channel, plain, run, i, j, n); };
    ASSERT_NO_FATAL_FAILURE(check(0, 2, 300));
    ASSERT_NO_FATAL_FAILURE(check(1, 1, 300));
    ASSERT_NO_FATAL_FAILURE(check(0, 1, 300));
    switch (how) {
      case apart::perSample:
        for (int k = 0; k < 5; ++k) {
          const float v = run.input();
          ASSERT_EQ(std::bit_cast<uint32_t>(channel[1].Process(v)), std::bit_cast<uint32_t>(plain[1].Process(v)));
        }
        break;
      case apart::block:
        ASSERT_NO_FATAL_FAILURE(check(1, 1, 7));
        break;
      case apart::configure:
        channel[1].Configure(200, 5, 2.0);
        plain[1].Configure(200, 5, 2.0);
        break;
      case apart::copied:
        // c is 300 samples behind a and b now, and ran its last pair call with a.
        channel[1] = channel[2];
        plain[1] = plain[2];
        break;
    }
    ASSERT_NO_FATAL_FAILURE(check(0, 1, 300));
  }
}

INSTANTIATE_TEST_SUITE_P(Channels, CrossCheck, testing::kChannels, testing::engineName);

}  // namespace
}  // namespace marlin::tarngranular
