// Cost of one block through the CLAP process call and through the LV2 run, each
// reached only through the built library's export (clap_entry, lv2_descriptor) and
// the tables it hands out, on the same stereo noise at 48 kHz with the settings of
// process_bench: Semitones +2, a grain of about 51 ms, 5 or 16 stages, blocks of 64
// or 512 frames. What differs between the two is the adapter: the CLAP instance reads
// its event list and asks the host whether it runs on an audio thread; the LV2 one
// compares its control ports with the values it has seen.
//
// clap_process takes thread_check 0 for a host that offers no thread-check (the
// plug-in's own cost) or 1 for one that does (the test host answers it under a lock,
// as a plain host might); lv2_run has no such call.
//
// Both formats get the same two settings blocks before the timed ones: a first with
// Semitones 2.5 and 6 stages, a second with the settings. An LV2 port that keeps its
// default is no edit, so without the first block the LV2 instance would go on with
// its startup overrides (2 stages, no pitch) while the CLAP one renders the settings.
// first_block_sum, the sum of the first timed block's output, is then the same for
// both formats: the same work is timed.
//
// Counters: per_sample is the time per mono sample. Run with repetitions, e.g.
//   format_bench --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
// QUIVERLINE_BENCH_CALLS=N makes every case exactly N timed calls after its settings
// block, for counting instructions per call under callgrind.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <lv2/core/lv2.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "host/clap/buffers.hpp"
#include "host/clap/events.hpp"
#include "host/clap/host.hpp"
#include "host/clap/library.hpp"
#include "host/clap/plugin.hpp"

namespace {

namespace th = marlin::testhost::clap;

constexpr double kRate = 48000;
constexpr double kSemitones = 2;
constexpr double kGrainMs = 1 + 0.05 * 999;  // about 51 ms, process_bench's 0.05 normalised

// The same noise in every case and format.
void fillNoise(std::span<float> left, std::span<float> right) {
  uint32_t seed = 1;
  for (std::span<float> side : {left, right}) {
    for (float& v : side) {
      seed = seed * 1664525u + 1013904223u;
      v = static_cast<float>(static_cast<int32_t>(seed)) * (0.5f / 2147483648.0f);
    }
  }
}

// The settings blocks' values: Semitones, Granularity and Stages.
struct Settings {
  double semitones, grainMs, stages;
};
constexpr Settings kApart{2.5, kGrainMs, 6};

double sum(std::span<const float> left, std::span<const float> right) {
  double total = 0;
  for (std::span<const float> side : {left, right}) {
    for (float v : side) total += v;
  }
  return total;
}

void setRateCounter(benchmark::State& state, int64_t frames) {
  state.counters["per_sample"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 2.0 * static_cast<double>(frames),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ---- CLAP: the benchmark's thread is the host's main and audio thread at once. ----

void BM_ClapProcess(benchmark::State& state) {
  const auto stages = static_cast<double>(state.range(0));
  const auto frames = static_cast<uint32_t>(state.range(1));
  th::HostOffers offers;
  offers.threadCheck = state.range(2) != 0;
  th::Library library(QUIVERLINE_CLAP_BUNDLE);
  th::Host host(offers);
  host.MarkAudioThread(std::this_thread::get_id());
  if (!library.Init()) return state.SkipWithError("the library's init refused");
  auto plugin = th::Plugin::Create(library.Factory(), host, "com.hollowmere.quiverline");
  if (!plugin || !plugin->Init() || !plugin->Activate(kRate, 1, frames) ||
      !plugin->Raw()->start_processing(plugin->Raw())) {
    return state.SkipWithError("the plug-in would not start processing");
  }
  th::StereoBuffers buffers(frames);
  fillNoise(buffers.Input(0), buffers.Input(1));
  // The settings as events at sample 0 of the settings blocks, as from a host.
  for (const Settings& s : {kApart, Settings{kSemitones, kGrainMs, stages}}) {
    th::InputEvents settings{th::ParamValue(0, 0, s.semitones), th::ParamValue(0, 1, s.grainMs),
                             th::ParamValue(0, 2, s.stages)};
    plugin->ProcessHere(*buffers.Block(frames, settings.List()));
  }
  // Every later block: no events, the same record.
  th::InputEvents none;
  const clap_process_t* block = buffers.Block(frames, none.List());
  const clap_plugin_t* raw = plugin->Raw();
  raw->process(raw, block);
  state.counters["first_block_sum"] = sum(buffers.Output(0), buffers.Output(1));
  for (auto _ : state) {
    raw->process(raw, block);
    benchmark::DoNotOptimize(buffers.Output(0).data());
    benchmark::ClobberMemory();
  }
  raw->stop_processing(raw);
  plugin->Deactivate();
  setRateCounter(state, frames);
}

// ---- LV2 ----

enum : uint32_t { kInL, kInR, kOutL, kOutR, kFirstControl, kControls = 5, kFactoryGrain = kFirstControl + kControls };

void BM_Lv2Run(benchmark::State& state) {
  const auto stages = static_cast<float>(state.range(0));
  const auto frames = static_cast<uint32_t>(state.range(1));
  void* lib = dlopen(QUIVERLINE_LV2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!lib) return state.SkipWithError("dlopen of the LV2 library failed");
  auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(lib, "lv2_descriptor"));
  const LV2_Descriptor* d = entry ? entry(0) : nullptr;
  LV2_Handle h = d ? d->instantiate(d, kRate, QUIVERLINE_LV2_BUNDLE, nullptr) : nullptr;
  if (!h) {
    dlclose(lib);
    return state.SkipWithError("the LV2 library made no instance");
  }
  // Semitones, Granularity, Stages, Mix, Program.
  std::array<float, kControls> controls{static_cast<float>(kApart.semitones), static_cast<float>(kApart.grainMs),
                                        static_cast<float>(kApart.stages), 50, 0};
  float factoryGrain = 0;
  std::vector<float> in[2] = {std::vector<float>(frames), std::vector<float>(frames)};
  std::vector<float> out[2] = {std::vector<float>(frames), std::vector<float>(frames)};
  fillNoise(in[0], in[1]);
  for (uint32_t c = 0; c < 2; ++c) {
    d->connect_port(h, kInL + c, in[c].data());
    d->connect_port(h, kOutL + c, out[c].data());
  }
  for (uint32_t p = 0; p < kControls; ++p) d->connect_port(h, kFirstControl + p, &controls[p]);
  d->connect_port(h, kFactoryGrain, &factoryGrain);
  d->activate(h);
  d->run(h, frames);
  controls[0] = static_cast<float>(kSemitones);
  controls[2] = stages;
  d->run(h, frames);
  d->run(h, frames);
  state.counters["first_block_sum"] = sum(out[0], out[1]);
  for (auto _ : state) {
    d->run(h, frames);
    benchmark::DoNotOptimize(out[0].data());
    benchmark::ClobberMemory();
  }
  d->deactivate(h);
  d->cleanup(h);
  dlclose(lib);
  setRateCounter(state, frames);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* calls = std::getenv("QUIVERLINE_BENCH_CALLS");
  const long fixed = calls ? std::strtol(calls, nullptr, 10) : 0;
  auto configure = [&](benchmark::internal::Benchmark* b, std::vector<std::string> names,
                       std::vector<std::vector<int64_t>> args) {
    b->ArgNames(names)->ArgsProduct(args);
    if (fixed > 0) b->Iterations(fixed);
  };
  configure(benchmark::RegisterBenchmark("clap_process", BM_ClapProcess), {"stages", "block", "thread_check"},
            {{5, 16}, {512, 64}, {0, 1}});
  configure(benchmark::RegisterBenchmark("lv2_run", BM_Lv2Run), {"stages", "block"}, {{5, 16}, {512, 64}});
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
