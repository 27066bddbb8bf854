// Cost of the whole process call, measured the way a host pays for it: the built
// bundle is loaded with dlopen and driven only through its exports and method
// tables, stereo blocks at 48 kHz, a grain of about 51 ms, Semitones +2.
//
// Arguments: the stage count (5 or 16), the automation: 0 for none, or the number
// of Semitones points every block carries, spread evenly over it (each point cuts
// the block into one more chunk and reconfigures the engine there), and the block
// length in frames (512, or 64 as a low-latency host sets it).
//
// process_tail renders a tone that decays through the subnormal range into silence,
// over and over, from a thread in the plain floating-point mode (0) or with
// flush-to-zero and denormals-are-zero set (1), as digital audio workstations leave
// it: the plug-in renders in its own mode either way, which must not make a tail
// dearer.
//
// Counters: per_sample is the time per mono sample; rt_factor is how many seconds
// of a stereo pair at 48 kHz are rendered per second (process_instances reports
// the spread between instances instead, see there). Run with repetitions, for
// example
//   process_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
// QUIVERLINE_BENCH_BUNDLE=PATH measures another build's bundle (an older one, say)
// with the same program.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "host/host.hpp"
#include "tests/support/float_modes.hpp"

namespace {

using namespace marlin::testhost;

constexpr double kRate = 48000;
constexpr uint32_t kSemitones = 0, kGranularity = 1, kStages = 2;
constexpr double kPlusTwo = 14.0 / 24.0;  // Semitones +2, normalised over -12..12
constexpr double kGrain = 0.05;           // about 51 ms

const char* bundlePath() {
  const char* other = std::getenv("QUIVERLINE_BENCH_BUNDLE");
  return other && *other ? other : QUIVERLINE_BUNDLE;
}

// One instance of the bundle's Quiverline, processing, with the settings sent in a
// first block and the given automation carried by every later one.
class RunningInstance {
 public:
  RunningInstance(Factory& factory, int64_t stages, int64_t points, int32_t frames) : frames_(frames), block_(frames) {
    const auto cid = factory.FindClass("Quiverline");
    if (!cid) {
      error_ = "the bundle has no Quiverline class";
      return;
    }
    inst_ = CreateInstance(factory, *cid);
    component_ = inst_.component.get();
    processor_ = inst_.processor.get();
    Vst3ProcessSetup setup = MakeProcessSetup(kRate, frames);
    if (component_->vtbl->initialize(component_, nullptr) != kVst3ResultOk ||
        processor_->vtbl->setupProcessing(processor_, &setup) != kVst3ResultOk ||
        component_->vtbl->setActive(component_, 1) != kVst3ResultOk ||
        processor_->vtbl->setProcessing(processor_, 1) != kVst3ResultOk) {
      error_ = "the instance refused to start processing";
      return;
    }
    started_ = true;

    uint32_t seed = 1;
    for (int c = 0; c < 2; ++c) {
      for (float& v : block_.Input(c)) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<int32_t>(seed)) * (0.5f / 2147483648.0f);
      }
    }
    // The settings arrive as automation at offset 0 of a first block, as from a host.
    settings_->Add(kSemitones, 0, kPlusTwo);
    settings_->Add(kGranularity, 0, kGrain);
    settings_->Add(kStages, 0, static_cast<double>(stages - 2) / 14.0);
    block_.SetParameterChanges(settings_->Changes());
    Process();
    // Automation moves Semitones a little around +2, a different value at each point.
    for (int64_t p = 0; p < points; ++p) {
      const double wobble = (p % 2 == 0 ? 1 : -1) * 0.01 * static_cast<double>(p + 1);
      automation_->Add(kSemitones, static_cast<int32_t>(p * frames / points), kPlusTwo + wobble / 24.0);
    }
    block_.SetParameterChanges(points > 0 ? automation_->Changes() : nullptr);
  }

  ~RunningInstance() {
    if (!started_) return;
    processor_->vtbl->setProcessing(processor_, 0);
    component_->vtbl->setActive(component_, 0);
    component_->vtbl->terminate(component_);
  }

  const char* Error() const { return error_; }

  // The next block takes its input from the given channels at offset.
  void Feed(const std::vector<float> (&source)[2], size_t offset) {
    for (int c = 0; c < 2; ++c) std::copy_n(source[c].begin() + static_cast<ptrdiff_t>(offset), frames_, block_.Input(c).begin());
  }

  void Process() {
    processor_->vtbl->process(processor_, block_.Data(frames_));
    benchmark::DoNotOptimize(block_.Output(0).data());
    benchmark::ClobberMemory();
  }

 private:
  int32_t frames_;
  StereoBlock block_;
  Instance inst_;
  Vst3IComponent* component_ = nullptr;
  Vst3IAudioProcessor* processor_ = nullptr;
  HostPtr<HostParameterChanges> settings_ = MakeHost<HostParameterChanges>();
  HostPtr<HostParameterChanges> automation_ = MakeHost<HostParameterChanges>();
  const char* error_ = nullptr;
  bool started_ = false;
};

void setRateCounters(benchmark::State& state, double monoSamples) {
  state.counters["per_sample"] = benchmark::Counter(monoSamples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["rt_factor"] = benchmark::Counter(monoSamples / (2.0 * kRate), benchmark::Counter::kIsRate);
}

void BM_ProcessCall(benchmark::State& state) {
  const auto frames = static_cast<int32_t>(state.range(2));
  Module module{bundlePath()};
  Factory factory{module};
  RunningInstance instance(factory, state.range(0), state.range(1), frames);
  if (instance.Error()) {
    state.SkipWithError(instance.Error());
    return;
  }
  for (auto _ : state) instance.Process();
  setRateCounters(state, static_cast<double>(state.iterations()) * 2.0 * frames);
}

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The spread between instances, as a host sees it creating them one after the
// other at whatever addresses its allocator gives: each instance is created after
// a different amount of memory has been taken (so that its buffers land elsewhere
// each time), warmed up, and timed over four seconds of audio by the thread's CPU
// time. The counters give the x real time of the fastest, median and slowest
// instance and their ratio. One iteration is one round of all instances.
void BM_ProcessInstances(benchmark::State& state) {
  const int64_t stages = state.range(0);
  const auto frames = static_cast<int32_t>(state.range(1));
  constexpr int64_t kInstances = 16;
  const int64_t blocks = 4 * static_cast<int64_t>(kRate) / frames;
  Module module{bundlePath()};
  Factory factory{module};
  std::vector<double> rates;
  for (auto _ : state) {
    for (int64_t i = 0; i < kInstances; ++i) {
      // Steps of 4 KiB plus an odd multiple of 16 bytes move both the page and the
      // offset within it.
      std::vector<char> pad(static_cast<size_t>(i * 4096 + (2 * i + 1) * 16 * 7));
      benchmark::DoNotOptimize(pad.data());
      RunningInstance instance(factory, stages, 0, frames);
      if (instance.Error()) {
        state.SkipWithError(instance.Error());
        return;
      }
      for (int64_t b = 0; b < blocks / 4; ++b) instance.Process();
      const double start = threadSeconds();
      for (int64_t b = 0; b < blocks; ++b) instance.Process();
      rates.push_back(static_cast<double>(blocks * frames) / kRate / (threadSeconds() - start));
    }
  }
  std::sort(rates.begin(), rates.end());
  state.counters["fastest_x"] = rates.back();
  state.counters["median_x"] = rates[rates.size() / 2];
  state.counters["slowest_x"] = rates.front();
  state.counters["fastest_over_slowest"] = rates.back() / rates.front();
}

void BM_ProcessTail(benchmark::State& state) {
  namespace ts = marlin::testsupport;
  const auto modes = ts::HostFloatModes();
  const ts::ThreadFloatMode host(modes[static_cast<size_t>(state.range(0))].word);
  const auto frames = static_cast<int32_t>(state.range(1));
  Module module{bundlePath()};
  Factory factory{module};
  RunningInstance instance(factory, 5, 0, frames);
  if (instance.Error()) {
    state.SkipWithError(instance.Error());
    return;
  }
  // Two seconds: a second and a half of decay, then silence, whole blocks only.
  const int64_t length = 2 * static_cast<int64_t>(kRate) / frames * frames;
  const std::vector<float> tail[2] = {ts::DecayingTone(length, 0), ts::DecayingTone(length, 1)};
  size_t offset = 0;
  for (auto _ : state) {
    instance.Feed(tail, offset);
    instance.Process();
    offset = (offset + static_cast<size_t>(frames)) % static_cast<size_t>(length);
  }
  setRateCounters(state, static_cast<double>(state.iterations()) * 2.0 * frames);
}

BENCHMARK(BM_ProcessCall)
    ->Name("process_call")
    ->ArgNames({"stages", "automation_points", "block"})
    ->ArgsProduct({{5, 16}, {0, 4}, {512, 64}})
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

BENCHMARK(BM_ProcessTail)
    ->Name("process_tail")
    ->ArgNames({"host_ftz", "block"})
    ->ArgsProduct({{0, 1}, {512, 64}});

BENCHMARK(BM_ProcessInstances)
    ->Name("process_instances")
    ->ArgNames({"stages", "block"})
    ->ArgsProduct({{5, 16}, {512, 64}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
