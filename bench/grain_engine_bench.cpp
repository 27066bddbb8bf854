// Cost of the grain engine per sample, against the plain transcription it must match
// bit for bit, from one run on one machine. Each iteration renders one chunk of a
// stereo pair: "block/<set>" the way the processor does, both channels configured
// and then run together through the pair call with the set's block kernel, and the
// subnormals of both outputs flushed;
// "optimised" and "reference" one sample at a time, the left channel over the chunk
// and then the right.
//
// Counters: per_sample is the time per mono sample; rt_factor is how many seconds
// of a stereo pair at 48 kHz are rendered per second. Run with repetitions and
// random interleaving to spread the machine's drift evenly over both engines:
//   grain_engine_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
//     --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "internal/tarngranular/channel.hpp"
#include "plugins/pitch/quiverline/subnormals.hpp"
#include "tests/tarngranular/reference_channel.hpp"

namespace {

constexpr int64_t kChunk = 1024;
constexpr int64_t kCapacity = 48001;  // one second at 48 kHz plus one sample

std::vector<float> noise(int64_t n, uint32_t seed) {
  std::vector<float> out(static_cast<size_t>(n));
  for (float& v : out) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(static_cast<int32_t>(seed)) * (1.0f / 2147483648.0f);
  }
  return out;
}

template <typename Engine>
void BM_GrainEngine(benchmark::State& state) {
  const int64_t stages = state.range(0);
  const int64_t grain = state.range(1);
  // The processor hands the engine its pitch rounded to single precision.
  const double pitch = static_cast<double>(static_cast<float>(static_cast<double>(state.range(2)) / 100.0));

  std::array<Engine, 2> channels;
  const std::array<std::vector<float>, 2> in = {noise(kChunk, 1), noise(kChunk, 2)};
  std::vector<float> out(static_cast<size_t>(kChunk));
  for (Engine& c : channels) c.Reserve(kCapacity);

  for (auto _ : state) {
    for (size_t side = 0; side < 2; ++side) {
      Engine& c = channels[side];
      c.Configure(grain, stages, pitch);
      const float* src = in[side].data();
      for (int64_t k = 0; k < kChunk; ++k) out[static_cast<size_t>(k)] = c.Process(src[k]);
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    }
  }

  const double monoSamples = static_cast<double>(state.iterations()) * 2.0 * kChunk;
  state.counters["per_sample"] = benchmark::Counter(monoSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["rt_factor"] = benchmark::Counter(monoSamples / (2.0 * 48000.0), benchmark::Counter::kIsRate);
}

using marlin::tarngranular::Channel;

template <Channel::InstructionSet set>
void BM_GrainEngineBlock(benchmark::State& state) {
  if (!Channel::Supports(set)) {
    state.SkipWithError("instruction set not offered by this processor");
    return;
  }
  const int64_t stages = state.range(0);
  const int64_t grain = state.range(1);
  const double pitch = static_cast<double>(static_cast<float>(static_cast<double>(state.range(2)) / 100.0));

  std::array<Channel, 2> channels;
  const std::array<std::vector<float>, 2> in = {noise(kChunk, 1), noise(kChunk, 2)};
  std::array<std::vector<float>, 2> out = {std::vector<float>(kChunk), std::vector<float>(kChunk)};
  for (Channel& c : channels) {
    c.Use(set);
    c.Reserve(kCapacity);
  }

  for (auto _ : state) {
    for (Channel& c : channels) c.Configure(grain, stages, pitch);
    Channel::ProcessPair(channels[0], channels[1], in[0].data(), in[1].data(), out[0].data(), out[1].data(), kChunk);
    for (auto& o : out) quiverline::flushSubnormals(o);
    benchmark::DoNotOptimize(out[0].data());
    benchmark::DoNotOptimize(out[1].data());
    benchmark::ClobberMemory();
  }

  const double monoSamples = static_cast<double>(state.iterations()) * 2.0 * kChunk;
  state.counters["per_sample"] = benchmark::Counter(monoSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["rt_factor"] = benchmark::Counter(monoSamples / (2.0 * 48000.0), benchmark::Counter::kIsRate);
}

void engineArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"stages", "grain", "pitch_cents"});
  b->ArgsProduct({{2, 5, 16}, {2, 441, 2450, 44101}, {-1200, -700, 1, 200, 1200}});
  // The least disturbed repetition is the closest to what the engine costs.
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

BENCHMARK_TEMPLATE(BM_GrainEngineBlock, Channel::InstructionSet::Avx512)->Name("block/avx512")->Apply(engineArgs);
BENCHMARK_TEMPLATE(BM_GrainEngineBlock, Channel::InstructionSet::Avx2)->Name("block/avx2")->Apply(engineArgs);
BENCHMARK_TEMPLATE(BM_GrainEngineBlock, Channel::InstructionSet::Baseline)->Name("block/baseline")->Apply(engineArgs);
BENCHMARK_TEMPLATE(BM_GrainEngine, Channel)->Name("optimised")->Apply(engineArgs);
BENCHMARK_TEMPLATE(BM_GrainEngine, marlin::tarngranular::reference::Channel)->Name("reference")->Apply(engineArgs);

}  // namespace

BENCHMARK_MAIN();
