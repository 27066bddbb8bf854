// Select's write-back racing Save and Load: the audio thread switches programs while
// the UI thread saves (and now and then loads) the bank. Every slot is only ever
// written with one value in all its cells, so a saved chunk whose slot mixes two
// values has caught a write-back half done. Runs under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "internal/programbank/bank.hpp"
#include "pkg/errors/errors.hpp"
#include "pkg/framework/param/builder.hpp"

using namespace marlin;
using framework::param::New;
using framework::param::Parameter;
using programbank::Bank;

namespace {

constexpr int32_t kPrograms = 3;
constexpr int32_t kControls = 64;
constexpr int kSwitches = 40000;

struct memWriter {
  std::vector<uint8_t> data;
  errors::Result<size_t> Write(std::span<const uint8_t> p) {
    data.assign(p.begin(), p.end());
    return {p.size(), {}};
  }
};

struct memReader {
  std::span<const uint8_t> data;
  errors::Result<size_t> Read(std::span<uint8_t> p) {
    size_t n = std::min(p.size(), data.size());
    std::memcpy(p.data(), data.data(), n);
    data = data.subspan(n);
    return {n, {}};
  }
};

double cell(const std::vector<uint8_t>& chunk, int32_t program, int32_t control) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) {
    bits |= static_cast<uint64_t>(chunk[4 + 8 * (program * kControls + control) + i]) << (8 * i);
  }
  return std::bit_cast<double>(bits);
}

}  // namespace

TEST(BankConcurrency, SaveNeverSeesAHalfWrittenSlot) {
  std::vector<std::shared_ptr<Parameter>> params;
  std::vector<Parameter*> controls;
  for (int32_t c = 0; c < kControls; ++c) {
    params.push_back(New(static_cast<uint32_t>(c), "C").Build());
    controls.push_back(params.back().get());
  }
  auto bank = Bank::New(controls, kPrograms, [](int32_t p, int32_t) { return p / 8.0; });

  std::atomic<bool> done{false};
  std::thread audio([&] {
    for (int k = 1; k <= kSwitches; ++k) {
      // One value in every control, then leave the program: its slot receives it.
      double v = (k % 4093 + 1) / 4096.0;
      for (auto* c : controls) c->SetNormalized(v);
      bank->Select(k % kPrograms);
    }
    done.store(true);
  });

  int saves = 0, loads = 0, mixed = 0;
  std::vector<uint8_t> consistent;
  while (!done.load()) {
    memWriter w;
    ASSERT_FALSE(bank->Save(w));
    ++saves;
    bool ok = true;
    for (int32_t p = 0; p < kPrograms; ++p) {
      for (int32_t c = 1; c < kControls; ++c) {
        if (cell(w.data, p, c) != cell(w.data, p, 0)) ok = false;
      }
    }
    if (!ok) ++mixed;
    else consistent = w.data;
    // Replacing the table under a running Select must neither free what Select
    // still writes to nor break the next Save.
    if (saves % 2 == 0 && !consistent.empty()) {
      memReader r{consistent};
      ASSERT_FALSE(bank->Load(r));
      ++loads;
    }
  }
  audio.join();
  EXPECT_EQ(mixed, 0) << "of " << saves << " saves";
  RecordProperty("saves", saves);
  RecordProperty("loads", loads);
}
