// One thread sets processing up again and again while another processes blocks
// through the same instance: every process call must finish on a complete context,
// whichever setup it overlaps. Run under AddressSanitizer and ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/host.hpp"
#include "process/plug.hpp"

namespace marlin::testhost {
namespace {

TEST(ProcessStress, SetupsRacingProcessCallsStaySafe) {
  Module module{QUIVERLINE_TEST_BUNDLE};
  Factory factory{module};
  Plug plug{factory, "Echo"};
  ASSERT_TRUE(plug.Start(48000, 64));

  constexpr int kSetups = 400;
  std::atomic<bool> done{false};
  std::atomic<int> blocks{0};
  std::atomic<int> failures{0};

  std::thread audio([&] {
    StereoBlock block(64);
    auto in = MakeHost<HostEventList>();
    auto out = MakeHost<HostEventList>();
    auto changes = MakeHost<HostParameterChanges>();
    in->Add(NoteOn(5, 0, 60, 1.0f));
    in->Add(NoteOff(40, 0, 60, 1.0f));
    changes->Add(7, 16, 0.25);
    changes->Add(8, 48, 0.75);
    block.SetEvents(in->List(), out->List());
    block.SetParameterChanges(changes->Changes());
    while (!done.load(std::memory_order_acquire) || blocks.load() == 0) {
      out->Clear();
      if (plug.Process(block.Data(64)) != kVst3ResultOk) failures.fetch_add(1);
      if (out->Events().size() != 2) failures.fetch_add(1);
      blocks.fetch_add(1);
    }
  });

  // Every size is at least the audio thread's 64-sample blocks.
  const int32_t sizes[] = {64, 128, 1024, 4096, 256};
  for (int i = 0; i < kSetups; ++i) {
    if (plug.Setup(i % 2 ? 44100 : 48000, sizes[i % 5]) != kVst3ResultOk) failures.fetch_add(1);
  }
  done.store(true, std::memory_order_release);
  audio.join();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(blocks.load(), 0);
}

}  // namespace
}  // namespace marlin::testhost
