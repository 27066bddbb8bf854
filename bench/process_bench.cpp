// Cost of the whole process call, measured the way a host pays for it: the built
// bundle is loaded with dlopen and driven only through its exports and method
// tables, stereo blocks at 48 kHz, a grain of about 51 ms, Semitones +2.
//
// Arguments: the stage count (5 or 16), the automation: 0 for none, or the number
// of Semitones points every block carries, spread evenly over it (each point cuts
// the block into one more chunk and reconfigures the engine there), and the block
// length in frames (512, or 64 as a low-latency host sets it).
//
// Counters: per_sample is the time per mono sample; rt_factor is how many seconds
// of a stereo pair at 48 kHz are rendered per second. Run with repetitions, for
// example
//   process_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/host.hpp"

namespace {

using namespace marlin::testhost;

constexpr double kRate = 48000;
constexpr uint32_t kSemitones = 0, kGranularity = 1, kStages = 2;
constexpr double kPlusTwo = 14.0 / 24.0;  // Semitones +2, normalised over -12..12
constexpr double kGrain = 0.05;           // about 51 ms

void BM_ProcessCall(benchmark::State& state) {
  const int64_t stages = state.range(0);
  const int64_t points = state.range(1);
  const auto frames = static_cast<int32_t>(state.range(2));

  Module module{QUIVERLINE_BUNDLE};
  Factory factory{module};
  const auto cid = factory.FindClass("Quiverline");
  if (!cid) {
    state.SkipWithError("the bundle has no Quiverline class");
    return;
  }
  Instance inst = CreateInstance(factory, *cid);
  Vst3IComponent* component = inst.component.get();
  Vst3IAudioProcessor* processor = inst.processor.get();
  Vst3ProcessSetup setup = MakeProcessSetup(kRate, frames);
  if (component->vtbl->initialize(component, nullptr) != kVst3ResultOk ||
      processor->vtbl->setupProcessing(processor, &setup) != kVst3ResultOk ||
      component->vtbl->setActive(component, 1) != kVst3ResultOk ||
      processor->vtbl->setProcessing(processor, 1) != kVst3ResultOk) {
    state.SkipWithError("the instance refused to start processing");
    return;
  }

  StereoBlock block(frames);
  uint32_t seed = 1;
  for (int c = 0; c < 2; ++c) {
    for (float& v : block.Input(c)) {
      seed = seed * 1664525u + 1013904223u;
      v = static_cast<float>(static_cast<int32_t>(seed)) * (0.5f / 2147483648.0f);
    }
  }

  // The settings arrive as automation at offset 0 of a first block, as from a host.
  HostPtr<HostParameterChanges> settings = MakeHost<HostParameterChanges>();
  settings->Add(kSemitones, 0, kPlusTwo);
  settings->Add(kGranularity, 0, kGrain);
  settings->Add(kStages, 0, static_cast<double>(stages - 2) / 14.0);
  block.SetParameterChanges(settings->Changes());
  processor->vtbl->process(processor, block.Data(frames));

  // Automation moves Semitones a little around +2, a different value at each point.
  HostPtr<HostParameterChanges> automation = MakeHost<HostParameterChanges>();
  for (int64_t p = 0; p < points; ++p) {
    const double wobble = (p % 2 == 0 ? 1 : -1) * 0.01 * static_cast<double>(p + 1);
    automation->Add(kSemitones, static_cast<int32_t>(p * frames / points), kPlusTwo + wobble / 24.0);
  }
  block.SetParameterChanges(points > 0 ? automation->Changes() : nullptr);

  for (auto _ : state) {
    processor->vtbl->process(processor, block.Data(frames));
    benchmark::DoNotOptimize(block.Output(0).data());
    benchmark::ClobberMemory();
  }

  processor->vtbl->setProcessing(processor, 0);
  component->vtbl->setActive(component, 0);
  component->vtbl->terminate(component);

  const double monoSamples = static_cast<double>(state.iterations()) * 2.0 * frames;
  state.counters["per_sample"] = benchmark::Counter(monoSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["rt_factor"] = benchmark::Counter(monoSamples / (2.0 * kRate), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ProcessCall)
    ->Name("process_call")
    ->ArgNames({"stages", "automation_points", "block"})
    ->ArgsProduct({{5, 16}, {0, 4}, {512, 64}})
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

}  // namespace

BENCHMARK_MAIN();
