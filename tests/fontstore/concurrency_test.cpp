// Faces shared between threads: glyphs rendered by several threads at once, at sizes
// that are new to the store, equal those rendered one at a time. Runs under
// ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "internal/fontstore/fontstore.hpp"

namespace fs = marlin::fontstore;

TEST(FontStoreConcurrency, ThreadsShareFacesSafely) {
  constexpr int kThreads = 4;
  const std::u32string text = U"Semitones -0.25 ms";
  fs::Store shared;
  std::vector<std::vector<fs::Glyph>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        for (char32_t c : text) {
          const double size = 10 + (t + round) % kThreads;
          got[t].push_back(shared.RenderGlyph(c, size, (t & 1) != 0));
        }
      }
    });
  }
  for (auto& th : threads) th.join();

  fs::Store alone;
  for (int t = 0; t < kThreads; ++t) {
    size_t i = 0;
    for (int round = 0; round < 3; ++round) {
      for (char32_t c : text) {
        const double size = 10 + (t + round) % kThreads;
        ASSERT_EQ(got[t][i++], alone.RenderGlyph(c, size, (t & 1) != 0)) << t << " " << round;
      }
    }
  }
}
