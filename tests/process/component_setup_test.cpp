// The instance's processing setup and activation, seen from inside: what the
// context built at creation and at each setup holds, and what activation resets.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/plugin/base_processor.hpp"
#include "pkg/plugin/component.hpp"

namespace marlin::plugin {
namespace {

namespace fw = framework;

// The stereo configuration has no event bus, so tests of note output add this one. The active flag
// sits behind a shared pointer, so copies of the Info share one flag.
fw::bus::Info eventOutput() {
  fw::bus::Info b;
  b.MediaType = fw::bus::MediaType::Event;
  b.Direction = fw::bus::Direction::Output;
  b.ChannelCount = 16;
  b.Name = "Notes";
  b.active = std::make_shared<std::atomic<bool>>(true);
  return b;
}

// A processor whose configuration, output event capacity and initialisation
// result a test chooses.
class testProcessor : public fw::plugin::Processor {
 public:
  // A null configuration is passed on to the base processor, which then uses plain stereo buses.
  explicit testProcessor(std::shared_ptr<fw::bus::Configuration> buses = nullptr)
      : base_(fw::plugin::NewBaseProcessor(std::move(buses))) {}

  std::shared_ptr<fw::bus::Configuration> GetBuses() override { return base_->GetBuses(); }
  int32_t GetLatencySamples() override { return 0; }
  std::shared_ptr<fw::param::Registry> GetParameters() override { return base_->GetParameters(); }
  int32_t GetTailSamples() override { return 0; }
  // A chosen failure returns before the base processor is reached, so the base keeps the state of
  // its last successful initialization.
  errors::Error Initialize(double rate, int32_t maxBlockSize) override {
    if (failInitialize) return failInitialize;
    return base_->Initialize(rate, maxBlockSize);
  }
  void ProcessAudio(fw::process::Context&) override {}
  errors::Error SetActive(bool active) override { return base_->SetActive(active); }

  // Empty by default, which means success. A test can set it later through a raw pointer, after
  // the component has taken ownership.
  errors::Error failInitialize;

 private:
  std::shared_ptr<fw::plugin::BaseProcessor> base_;
};

// The capacity interface is a second base, so a plain testProcessor stands for a processor that
// offers no capacity of its own.
class capacityProcessor : public testProcessor, public fw::plugin::OutputEventCapacityProvider {
 public:
  capacityProcessor(std::shared_ptr<fw::bus::Configuration> buses, int32_t answer)
      : testProcessor(std::move(buses)), answer_(answer) {}
  int32_t OutputEventCapacity(int32_t maxBlockSize) override {
    asked = maxBlockSize;
    return answer_;
  }
  // Optional, so that a processor which was not asked can be told from one asked with any block
  // size.
  std::optional<int32_t> asked;

 private:
  int32_t answer_;
};

std::shared_ptr<fw::bus::Configuration> stereoWithNotes() {
  return std::make_shared<fw::bus::Configuration>(fw::bus::Stereo()->AudioBuses(),
                                                  std::vector<fw::bus::Info>{eventOutput()});
}

ProcessSetup setupFor(int32_t maxBlock, double rate = 48000) {
  ProcessSetup s;
  s.MaxSamplesPerBlock = maxBlock;
  s.SampleRate = rate;
  return s;
}

// Before the first setup the component already has a usable context, sized for a block of 8192
// samples. It has no bus views yet, and its sample rate is 0.
TEST(ComponentContext, CreationBuildsAContextWithoutBuses) {
  componentImpl c(std::make_unique<testProcessor>());
  auto ctx = c.ProcessContext();
  ASSERT_TRUE(ctx);
  EXPECT_EQ(ctx->Buses, nullptr);
  EXPECT_EQ(ctx->ParameterChangeCapacity(), 8192);
  EXPECT_EQ(ctx->WorkBuffer().size(), 8192u);
  EXPECT_EQ(ctx->SampleRate, 0);
  EXPECT_EQ(ctx->OutputEventCapacity(), 128u);
  EXPECT_EQ(ctx->Parameters(), c.Processor().GetParameters());
  EXPECT_EQ(c.MaxBlockSize(), 8192);
}

// All cases run on one component, so their order matters: a block size of zero or less keeps the
// one before it, which is why 0 gives 64 and -5 gives 4096. The parameter change capacity follows
// the block size but stays between 128 and 16384, so 64 gives 128 and 65536 gives 16384.
TEST(ComponentContext, SetupSizesTheContextFromTheBlockSize) {
  componentImpl c(std::make_unique<testProcessor>());
  const struct {
    int32_t maxBlock;
    int32_t kept;  // the block size in force afterwards
    int32_t changes;
  } cases[] = {{64, 64, 128}, {0, 64, 128}, {4096, 4096, 4096}, {-5, 4096, 4096}, {65536, 65536, 16384}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.maxBlock);
    ProcessSetup s = setupFor(k.maxBlock);
    ASSERT_FALSE(c.SetupProcessing(&s));
    // Fetched again in each round, because a setup replaces the context instead of resizing it.
    auto ctx = c.ProcessContext();
    EXPECT_EQ(c.MaxBlockSize(), k.kept);
    EXPECT_EQ(ctx->ParameterChangeCapacity(), k.changes);
    EXPECT_EQ(ctx->WorkBuffer().size(), static_cast<size_t>(k.kept));
    EXPECT_EQ(ctx->TempBuffer().size(), static_cast<size_t>(k.kept));
  }
}

TEST(ComponentContext, ANewInstanceKeeps8192ForASetupWithoutABlockSize) {
  componentImpl c(std::make_unique<testProcessor>());
  ProcessSetup s = setupFor(0);
  ASSERT_FALSE(c.SetupProcessing(&s));
  EXPECT_EQ(c.ProcessContext()->WorkBuffer().size(), 8192u);
  EXPECT_EQ(c.ProcessContext()->ParameterChangeCapacity(), 8192);
}

TEST(ComponentContext, StereoSetupGivesOneBusViewEachWayAndNoNoteOutput) {
  componentImpl c(std::make_unique<testProcessor>());
  ProcessSetup s = setupFor(512);
  ASSERT_FALSE(c.SetupProcessing(&s));
  auto ctx = c.ProcessContext();
  ASSERT_NE(ctx->Buses, nullptr);
  // The bus views point back to the context that owns them, so every new context needs views tied
  // to itself.
  EXPECT_EQ(ctx->Buses->ctx, ctx.get());
  ASSERT_EQ(ctx->Buses->NumInputBuses(), 1);
  ASSERT_EQ(ctx->Buses->NumOutputBuses(), 1);
  EXPECT_EQ(ctx->Buses->InputBuses[0].BusInfo.Name, "Stereo In");
  EXPECT_EQ(ctx->Buses->OutputBuses[0].BusInfo.Name, "Stereo Out");
  // A setup describes the buses only; it leaves the channel list empty although the total already
  // counts two channels.
  EXPECT_TRUE(ctx->Buses->OutputBuses[0].Channels.empty());
  EXPECT_EQ(ctx->Buses->InputChannelTotal(), 2u);
  EXPECT_EQ(ctx->Buses->OutputChannelTotal(), 2u);
  EXPECT_EQ(ctx->OutputEventCapacity(), 128u);
  EXPECT_TRUE(ctx->Input.empty());
}

// The answer counts only when it is above 128: 1000 is used as it is, while 5 and -1 both give
// 128.
TEST(ComponentContext, OutputEventCapacityIsTheLargerOf128AndTheProcessorsAnswer) {
  const struct {
    int32_t answer;
    size_t capacity;
  } cases[] = {{1000, 1000}, {5, 128}, {-1, 128}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.answer);
    auto owned = std::make_unique<capacityProcessor>(stereoWithNotes(), k.answer);
    // The pointer is taken before ownership moves to the component and stays usable as long as the
    // component lives.
    auto* p = owned.get();
    componentImpl c(std::move(owned));
    ProcessSetup s = setupFor(300);
    ASSERT_FALSE(c.SetupProcessing(&s));
    EXPECT_EQ(p->asked, 300);
    EXPECT_EQ(c.ProcessContext()->OutputEventCapacity(), k.capacity);
  }
  // Without a note output bus the processor is not asked.
  auto owned = std::make_unique<capacityProcessor>(nullptr, 1000);
  auto* p = owned.get();
  componentImpl c(std::move(owned));
  ProcessSetup s = setupFor(300);
  ASSERT_FALSE(c.SetupProcessing(&s));
  // The processor would have answered 1000, but with stereo buses only it is not asked and the
  // capacity stays at 128.
  EXPECT_FALSE(p->asked);
  EXPECT_EQ(c.ProcessContext()->OutputEventCapacity(), 128u);
}

// A failed setup is not undone completely. The sample rate and block size already have the new
// values, 96000 and 1024, while the context is still the one built for 256 samples. Code that
// reads both must not assume that they agree after an error.
TEST(ComponentContext, FailedSetupKeepsTheContextAndWrapsTheError) {
  auto owned = std::make_unique<testProcessor>();
  auto* p = owned.get();
  componentImpl c(std::move(owned));
  ProcessSetup first = setupFor(256, 44100);
  ASSERT_FALSE(c.SetupProcessing(&first));
  auto before = c.ProcessContext();

  const errors::Error cause = errors::New("no such rate");
  p->failInitialize = cause;
  ProcessSetup second = setupFor(1024, 96000);
  errors::Error err = c.SetupProcessing(&second);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(), "setup processing: initialize processor: no such rate");
  // The cause is still found by identity beneath the two prefixes added to its message.
  EXPECT_TRUE(errors::Is(err, cause));
  EXPECT_EQ(c.ProcessContext(), before);
  EXPECT_EQ(c.SampleRate(), 96000);
  EXPECT_EQ(c.MaxBlockSize(), 1024);

  errors::Error nil = c.SetupProcessing(nullptr);
  ASSERT_TRUE(nil);
  EXPECT_EQ(nil.Message(), "setup processing: nil process setup");
}

TEST(ComponentContext, ASetupLeavesAHeldContextIntact) {
  componentImpl c(std::make_unique<testProcessor>());
  ProcessSetup s = setupFor(256);
  ASSERT_FALSE(c.SetupProcessing(&s));
  auto held = c.ProcessContext();
  held->AddParameterChange({1, 0.5, 3});
  // Several setups in a row also catch a context that is handed out again only after one or two
  // later setups. The shared pointer held by the test must keep the old one alive and unchanged
  // throughout.
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(c.SetupProcessing(&s));
  EXPECT_NE(c.ProcessContext(), held);
  // Still the complete old context (ASan would report a freed one).
  EXPECT_EQ(held->GetParameterChanges().size(), 1u);
  EXPECT_EQ(held->Buses->OutputBuses[0].BusInfo.Name, "Stereo Out");
}

TEST(ComponentActivation, DeactivationResetsChangeCountsAndQueuedEvents) {
  componentImpl c(std::make_unique<testProcessor>());
  ProcessSetup s = setupFor(128);
  ASSERT_FALSE(c.SetupProcessing(&s));
  auto ctx = c.ProcessContext();
  auto fill = [&] {
    ctx->ResetParameterChanges();
    // The context holds 128 changes. IDs 0 to 127 fill it, ID 128 finds no room and is dropped,
    // and the last round (129 % 129 = 0) repeats ID 0, which is merged into its existing entry.
    // That gives 128 stored, one dropped and one coalesced.
    for (int i = 0; i < 130; ++i) ctx->AddParameterChange({static_cast<uint32_t>(i % 129), 0.5, i});
    ctx->AddInputEvent(midi::NewNoteOn(0, 60, 100));
    ctx->AddOutputEvent(midi::NewNoteOn(0, 61, 100));
  };
  fill();
  // Activation leaves everything queued so far in place; the reset belongs to deactivation.
  ASSERT_FALSE(c.SetActive(true));
  EXPECT_EQ(ctx->GetParameterChanges().size(), 128u);
  EXPECT_EQ(ctx->CoalescedParameterChanges(), 1);
  EXPECT_EQ(ctx->DroppedParameterChanges(), 1);
  EXPECT_TRUE(ctx->HasInputEvents());

  ASSERT_FALSE(c.SetActive(false));
  EXPECT_FALSE(ctx->HasParameterChanges());
  EXPECT_EQ(ctx->CoalescedParameterChanges(), 0);
  EXPECT_EQ(ctx->DroppedParameterChanges(), 0);
  EXPECT_FALSE(ctx->HasInputEvents());
  std::vector<midi::Event> out;
  // The output queue is read by appending it to an empty vector, so an empty result means that the
  // queued note is gone.
  EXPECT_TRUE(ctx->AppendOutputEvents(out).empty());
}

TEST(ComponentBuses, ActivationErrorsNameTheBus) {
  componentImpl c(std::make_unique<testProcessor>());
  // Audio input 0 exists, but before Initialize it is reported as not found, with the same error
  // as a bus that does not exist.
  errors::Error early = c.ActivateBus(0, 0, 0, true);
  EXPECT_TRUE(errors::Is(early, fw::bus::ErrBusNotFound));
  ASSERT_FALSE(c.Initialize(nullptr));
  errors::Error err = c.ActivateBus(1, 1, 0, true);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Message(), "bus not found: mediaType=1, direction=1, index=0");
  EXPECT_TRUE(errors::Is(err, fw::bus::ErrBusNotFound));
}

// No channels give no speakers, and one channel has its own mono bit. Small counts follow named
// layouts, so five gives 0x37 and not the five lowest bits, 0x1F. For 9 and 63 channels the lowest
// bits are set, one per channel: nine give 0x1FF. From 64 on all bits are set, a case of its own
// because shifting a 64-bit value by 64 is undefined.
TEST(SpeakerArrangement, FollowsTheChannelCount) {
  const struct {
    int32_t channels;
    uint64_t arrangement;
  } cases[] = {{0, 0},      {1, 0x80000}, {2, 0x3},   {3, 0x7},   {4, 0x33},          {5, 0x37},
               {6, 0x3F},   {7, 0x637},   {8, 0x63F}, {9, 0x1FF}, {63, (1ull << 63) - 1}, {64, ~0ull},
               {100, ~0ull}};
  for (const auto& k : cases) {
    EXPECT_EQ(fw::bus::SpeakerArrangement(k.channels), k.arrangement) << k.channels;
  }
}

}  // namespace
}  // namespace marlin::plugin
