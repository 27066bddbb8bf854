// What the caption glyph table adds to loading the module. Hosts load every plug-in
// at start-up (and scanners load it again in a helper process), and Quiverline builds
// its table while the library is being loaded, so this is paid before the host shows
// anything. Each iteration starts from a fresh font store, as a new process does:
//   FontStoreFirstUse   FreeType set up, both fonts parsed, one face made
//   LoadCaptionFont     all of the above plus the 28 cells rendered and tinted,
//                       which is the whole cost at load
//   RenderCaptionCells  the cells alone, from a store whose faces exist
// Run: caption_font_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include "internal/fontstore/fontstore.hpp"
#include "plugins/pitch/quiverline/editor/editor_captions.hpp"

namespace {

void BM_FontStoreFirstUse(benchmark::State& state) {
  for (auto _ : state) {
    marlin::fontstore::Store store;
    benchmark::DoNotOptimize(store.Metrics(64, false));
  }
}
BENCHMARK(BM_FontStoreFirstUse)->Unit(benchmark::kMillisecond);

void BM_LoadCaptionFont(benchmark::State& state) {
  for (auto _ : state) {
    marlin::fontstore::Store store;
    quiverline::captionFont font = quiverline::loadCaptionFont(store);
    benchmark::DoNotOptimize(font);
  }
}
BENCHMARK(BM_LoadCaptionFont)->Unit(benchmark::kMillisecond);

void BM_RenderCaptionCells(benchmark::State& state) {
  marlin::fontstore::Store store;
  quiverline::loadCaptionFont(store);
  for (auto _ : state) {
    quiverline::captionFont font = quiverline::loadCaptionFont(store);
    benchmark::DoNotOptimize(font);
  }
}
BENCHMARK(BM_RenderCaptionCells)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
