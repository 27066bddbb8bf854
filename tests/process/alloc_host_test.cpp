// Process calls within the set-up sizes allocate nothing: counted with the
// replaced global operator new, which the loaded module's allocations reach too.
#include <gtest/gtest.h>

#include <string_view>

#include "host/host.hpp"
#include "process/plug.hpp"
#include "process/probe_log.hpp"
#include "support/alloc_counter.hpp"

namespace marlin::testhost {
namespace {

TEST(ProcessAllocations, TheCounterSeesTheModulesAllocations) {
  Module module{QUIVERLINE_TEST_BUNDLE};
  Factory factory{module};
  auto cid = factory.FindClass("Recorder");
  ASSERT_TRUE(cid);
  int64_t count = 0;
  {
    testsupport::AllocationScope scope;
    Instance inst = CreateInstance(factory, *cid);
    count = scope.Count();
  }
  EXPECT_GT(count, 0);
}

// Blocks with everything a host sends: transport, notes in and out, and parameter
// changes at several offsets (known and unknown IDs), so every path of the call runs.
class Blocks {
 public:
  explicit Blocks(int32_t maxFrames) : block(maxFrames) {
    for (int i = 0; i < 4; ++i) in->Add(NoteOn(10 + 40 * i, 0, static_cast<int16_t>(60 + i), 0.75f));
    in->Add(NoteOff(200, 0, 60, 0.5f));
    changes->Add(100, 0, 0.1);
    changes->Add(101, 64, 0.2);
    changes->Add(102, 128, 0.3);
    changes->Add(100, 128, 0.4);
    changes->Add(3, 32, 0.5);
    changes->Add(4242, 16, 0.5);
    // Pitch, grain length and stage count, each moved twice a block, so that every
    // block reconfigures the engine: grows and shrinks its grain and re-spreads.
    changes->Add(0, 8, 0.9);
    changes->Add(0, 90, 0.2);
    changes->Add(1, 40, 0.3);
    changes->Add(1, 140, 0.25);
    changes->Add(2, 60, 1.0);
    changes->Add(2, 180, 0.2142857);
    context.state = kVst3Playing | kVst3TempoValid | kVst3ProjectTimeMusicValid | kVst3ContTimeValid;
    context.tempo = 120;
    context.projectTimeMusic = 4;
    block.SetContext(&context);
    block.SetEvents(in->List(), out->List());
    block.SetParameterChanges(changes->Changes());
  }

  Vst3ProcessData* Data(int32_t numSamples) {
    out->Clear();  // the host's list keeps its capacity
    return block.Data(numSamples);
  }

 private:
  StereoBlock block;
  HostPtr<HostEventList> in = MakeHost<HostEventList>();
  HostPtr<HostEventList> out = MakeHost<HostEventList>();
  HostPtr<HostParameterChanges> changes = MakeHost<HostParameterChanges>();
  Vst3ProcessContext context{};
};

TEST(ProcessAllocations, NoneWithinTheSetUpSizes) {
  ProbeLog::SetEnabled(false);  // the probe's log is the test's, not the module's
  const struct {
    const char* bundle;
    const char* className;
  } plugins[] = {
      {QUIVERLINE_BUNDLE, "Quiverline"},
      {QUIVERLINE_TEST_BUNDLE, "Recorder"},
      {QUIVERLINE_TEST_BUNDLE, "Echo"},
  };
  for (const auto& p : plugins) {
    SCOPED_TRACE(p.className);
    Module module{p.bundle};
    Factory factory{module};
    Plug plug{factory, p.className};
    ASSERT_TRUE(plug.Start(48000, 256));
    Blocks blocks(256);
    // One block first: the host's own lists grow to their size here.
    ASSERT_EQ(plug.Process(blocks.Data(256)), kVst3ResultOk);
    int64_t count = 0;
    {
      testsupport::AllocationScope scope;
      for (int i = 0; i < 50; ++i) {
        plug.Process(blocks.Data(256));
        plug.Process(blocks.Data(100));
        plug.Process(blocks.Data(0));
      }
      count = scope.Count();
    }
    EXPECT_EQ(count, 0);
  }
  ProbeLog::SetEnabled(true);
}

}  // namespace
}  // namespace marlin::testhost
