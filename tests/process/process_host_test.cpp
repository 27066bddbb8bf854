// The process call as a host sees it, through the test module's Recorder: the
// checks, chunking at parameter change offsets, the channel views of each chunk,
// the transport and the mapping of host buses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "host/host.hpp"
#include "process/plug.hpp"
#include "process/probe_log.hpp"
#include "testplugin/probe.hpp"

namespace marlin::testhost {
namespace {

constexpr uint32_t kA = testplugin::kRecorderParamA, kB = testplugin::kRecorderParamB,
                   kC = testplugin::kRecorderParamC;
// Differs from the 0.5 the Recorder writes and from silence, so a sample that still holds it was
// neither rendered nor cleared.
constexpr float kUntouched = -7.0f;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Point {
  uint32_t id;
  int32_t offset;
  double value;
};

// Overwrites a whole channel, mostly with kUntouched before a call whose writes are to be checked.
void Fill(std::span<float> s, float v) { std::fill(s.begin(), s.end(), v); }

class Recorder : public ::testing::Test {
 protected:
  void SetUp() override {
    ProbeLog::SetEnabled(true);
    ASSERT_TRUE(plug.Start(48000, 512));
    // Clears after Start, so that traces hold only what the test itself causes.
    ProbeLog::Clear();
  }

  // One block with the points queued in order (a queue per parameter, created on
  // first use); returns the process call's result.
  tresult ProcessWith(int32_t numSamples, const std::vector<Point>& points) {
    auto changes = MakeHost<HostParameterChanges>();
    for (const auto& p : points) changes->Add(p.id, p.offset, p.value);
    block.SetParameterChanges(changes->Changes());
    tresult r = plug.Process(block.Data(numSamples));
    // The list dies with this function, while the block is used again; without this line the block
    // would keep a pointer to it.
    block.SetParameterChanges(nullptr);
    return r;
  }

  // Picks the raw records of the audio calls, one for each chunk rendered since the log was last
  // cleared.
  std::vector<testplugin::ProbeRecord> Calls() {
    std::vector<testplugin::ProbeRecord> out;
    for (const auto& r : ProbeLog::Of(ProbeKind::ProcessAudio)) out.push_back(r.raw);
    return out;
  }

  Module module{QUIVERLINE_TEST_BUNDLE};
  Factory factory{module};
  Plug plug{factory, "Recorder"};
  // Twice the 512 samples the plug is set up for, which leaves room to see a write past the end of
  // a block.
  StereoBlock block{1024};
};

TEST_F(Recorder, CutsTheBlockAtChangeOffsetsAndAppliesEachGroupBetweenChunks) {
  // In the traces, P is a chunk with its length and A an applied change. Take the row of equal
  // offsets: kA at 200, kB at 100 and kC at 200 sort to kB, kA, kC, which gives 100 samples, kB,
  // 100 samples, kA and kC together, then 512 - 200 = 312 samples.
  const struct {
    const char* name;
    int32_t numSamples;
    std::vector<Point> points;
    // The lengths in a trace add up to the block's samples. Changes at or past the end come after
    // all audio, and negative offsets count as 0. A NaN or an unknown ID leaves no A entry, yet
    // the unknown one still splits the block into 10 and 502.
    std::string trace;
  } cases[] = {
      {"only at 0", 512, {{kA, 0, 0.25}}, "A100=0.25 P512"},
      {"at 100 and 300", 512, {{kA, 100, 0.25}, {kB, 300, 0.75}}, "P100 A100=0.25 P200 A101=0.75 P212"},
      {"beyond the block", 512, {{kA, 600, 0.25}}, "P512 A100=0.25"},
      {"at the block's length", 512, {{kA, 512, 0.25}}, "P512 A100=0.25"},
      {"negative", 512, {{kA, -5, 0.25}}, "A100=0.25 P512"},
      {"equal offsets keep collection order", 512, {{kA, 200, 0.25}, {kB, 100, 0.5}, {kC, 200, 0.75}},
       "P100 A101=0.5 P100 A100=0.25 A102=0.75 P312"},
      {"two points of one parameter at one offset", 512, {{kA, 50, 0.2}, {kA, 50, 0.9}},
       "P50 A100=0.2 A100=0.9 P462"},
      {"non-finite dropped, out of range clamped", 512, {{kA, 10, kNaN}, {kB, 10, 1.5}, {kC, 10, -2}},
       "P10 A101=1 A102=0 P502"},
      {"an unknown parameter still cuts", 512, {{999, 10, 0.5}}, "P10 P502"},
      {"no samples: applied without audio", 0, {{kA, 0, 0.5}, {kB, 30, 0.5}}, "A100=0.5 A101=0.5"},
      {"no samples, no changes", 0, {}, "P0"},
      {"negative sample count counts as 0", -5, {}, "P0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one plug and its parameter values carry over, but the log starts empty each
    // time and shows only the changes of this row.
    ProbeLog::Clear();
    EXPECT_EQ(ProcessWith(c.numSamples, c.points), kVst3ResultOk);
    EXPECT_EQ(ProbeLog::Trace(), c.trace);
  }
}

TEST_F(Recorder, EachChunkSeesTheHostBuffersFromItsStartAndTheValuesAppliedSoFar) {
  // Marks both outputs from end to end, so that the check after the chunks can tell written
  // samples from the rest.
  for (int c = 0; c < 2; ++c) Fill(block.Output(c), kUntouched);
  ASSERT_EQ(ProcessWith(512, {{kA, 100, 0.25}, {kB, 300, 0.75}}), kVst3ResultOk);
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 3u);

  // a and b are the values of parameters A and B while the chunk renders. A change belongs to the
  // chunk that begins at its offset, so 0.25 is seen from 100 on and 0.75 from 300 on.
  const struct {
    int32_t start, length;
    double a, b;
  } chunks[] = {{0, 100, 0, 0}, {100, 200, 0.25, 0}, {300, 212, 0.25, 0.75}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& r = calls[i];
    const auto& k = chunks[i];
    EXPECT_EQ(r.numSamples, k.length);
    ASSERT_EQ(r.numInputs, 2);
    ASSERT_EQ(r.numOutputs, 2);
    for (int ch = 0; ch < 2; ++ch) {
      // Compares addresses, not samples: the processor must work in the host's own memory, moved
      // forward by the chunk's start, and not on a copy.
      EXPECT_EQ(r.inputs[ch], block.Input(ch).data() + k.start);
      EXPECT_EQ(r.outputs[ch], block.Output(ch).data() + k.start);
    }
    ASSERT_EQ(r.numInputBuses, 1);
    ASSERT_EQ(r.numOutputBuses, 1);
    EXPECT_EQ(r.inputBuses[0].channels, 2);
    // The bus view has to move along with the flat channel list; a bus left at the block's start
    // would write over earlier chunks.
    EXPECT_EQ(r.inputBuses[0].first, block.Input(0).data() + k.start);
    EXPECT_EQ(r.outputBuses[0].channels, 2);
    EXPECT_EQ(r.outputBuses[0].first, block.Output(0).data() + k.start);
    EXPECT_EQ(r.params[0], k.a);
    EXPECT_EQ(r.params[1], k.b);
    EXPECT_EQ(r.sampleRate, 48000);
  }
  // Together the chunks cover the block exactly.
  for (int ch = 0; ch < 2; ++ch) {
    // The Recorder writes 0.5, so samples 0..511 show no gap between chunks, and 512..1023 show
    // that the last chunk stopped in time.
    for (int i = 0; i < 1024; ++i) {
      ASSERT_EQ(block.Output(ch)[i], i < 512 ? 0.5f : kUntouched) << "channel " << ch << " sample " << i;
    }
  }
  // After the block the controller has to answer with the automated values too.
  EXPECT_DOUBLE_EQ(plug.ParamNormalized(kA), 0.25);
  EXPECT_DOUBLE_EQ(plug.ParamNormalized(kB), 0.75);
}

TEST_F(Recorder, RefusedOrIdleCallsLeaveTheOutputsAlone) {
  // 64-bit samples: refused before anything is mapped.
  for (int c = 0; c < 2; ++c) Fill(block.Output(c), kUntouched);
  // The sample size is changed in the finished process data, and set back afterwards so that the
  // later calls in this test are not refused for it.
  Vst3ProcessData* data = block.Data(256);
  data->symbolicSampleSize = kVst3Sample64;
  EXPECT_EQ(plug.Process(data), kVst3ResultFalse);
  data->symbolicSampleSize = kVst3Sample32;

  // No process data at all.
  EXPECT_EQ(plug.Process(nullptr), kVst3ResultFalse);

  // Processing switched off: success, and nothing happens.
  ASSERT_EQ(plug.SetProcessing(false), kVst3ResultOk);
  EXPECT_EQ(plug.Process(block.Data(256)), kVst3ResultOk);

  // Covers all three attempts at once, since the log has not been cleared in between.
  EXPECT_TRUE(Calls().empty());
  for (int c = 0; c < 2; ++c) {
    for (float s : block.Output(c)) ASSERT_EQ(s, kUntouched);
  }

  // Back on, the same block renders.
  ASSERT_EQ(plug.SetProcessing(true), kVst3ResultOk);
  EXPECT_EQ(plug.Process(block.Data(256)), kVst3ResultOk);
  // The whole log since SetUp is this one chunk.
  EXPECT_EQ(ProbeLog::Trace(), "P256");
  EXPECT_EQ(block.Output(1)[255], 0.5f);
}

TEST_F(Recorder, AFailureInsideAChunkIsContainedAndTheNextBlockStartsClean) {
  // The failure is reported on the standard error stream, so it is captured to check the text and
  // to keep it out of the test's output.
  StderrCapture capture;
  // The change at 100 makes the second chunk throw; the call still answers OK.
  EXPECT_EQ(ProcessWith(512, {{kC, 100, testplugin::kThrowingParamC}}), kVst3ResultOk);
  const std::string log = capture.Finish();
  // The message names the entry point that caught the exception and carries the exception's own
  // text.
  EXPECT_NE(log.find("marlin: panic in CoreAudioProcess: recorder forced failure"), std::string::npos) << log;
  // The failing chunk has its P412 because the processor records the call before it throws. The
  // change was applied before that, so parameter C keeps the value that causes the throw until the
  // test sets it back to 0.
  EXPECT_EQ(ProbeLog::Trace(), "P100 A102=0.125 P412");

  // The next block, in one piece, sees the whole block again, not the failed
  // chunk's views.
  ASSERT_EQ(plug.Controller()->vtbl->setParamNormalized(plug.Controller(), kC, 0), kVst3ResultOk);
  ProbeLog::Clear();
  ASSERT_EQ(ProcessWith(512, {}), kVst3ResultOk);
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].numSamples, 512);
  // The address is that of sample 0. Views left over from the failed chunk would begin at sample
  // 100.
  EXPECT_EQ(calls[0].inputs[0], block.Input(0).data());
  EXPECT_EQ(calls[0].outputBuses[0].first, block.Output(0).data());
  EXPECT_EQ(calls[0].outputBuses[0].channels, 2);
}

TEST(RecorderLifecycle, ProcessingBeforeAnySetupRendersWithoutChannels) {
  // There is no fixture here, so the log has to be switched on and cleared by the test itself.
  ProbeLog::SetEnabled(true);
  Module module{QUIVERLINE_TEST_BUNDLE};
  Factory factory{module};
  Plug plug{factory, "Recorder"};
  // The instance is neither initialised nor set up, which is the point of the test.
  ASSERT_TRUE(plug);
  StereoBlock block{64};
  ProbeLog::Clear();
  // Not processing yet: nothing happens.
  EXPECT_EQ(plug.Process(block.Data(64)), kVst3ResultOk);
  EXPECT_EQ(ProbeLog::Trace(), "");

  ASSERT_EQ(plug.SetProcessing(true), kVst3ResultOk);
  EXPECT_EQ(plug.Process(block.Data(64)), kVst3ResultOk);
  auto calls = ProbeLog::Of(ProbeKind::ProcessAudio);
  ASSERT_EQ(calls.size(), 1u);
  // The sample count comes from the host's call, so it is right even though no channels were
  // mapped and no sample rate is known.
  EXPECT_EQ(calls[0].raw.numSamples, 64);
  EXPECT_EQ(calls[0].raw.numInputs, 0);
  EXPECT_EQ(calls[0].raw.numOutputs, 0);
  // The Recorder gives -1 here, which is not the count an empty list of buses would have.
  EXPECT_EQ(calls[0].raw.numInputBuses, -1);
  EXPECT_EQ(calls[0].raw.sampleRate, 0);
}

TEST_F(Recorder, AFailedSetupKeepsTheContextButTakesTheNewSampleRate) {
  ASSERT_EQ(plug.Setup(testplugin::kFailingSampleRate, 256), kVst3ResultFalse);
  ASSERT_EQ(plug.Process(block.Data(256)), kVst3ResultOk);
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), 1u);
  // The sample rate is the new one although the setup was refused.
  EXPECT_EQ(calls[0].sampleRate, testplugin::kFailingSampleRate);
  // Two channels are still mapped, so the context from the successful setup in Start is still in
  // use.
  EXPECT_EQ(calls[0].numOutputs, 2);

  // A later valid setup must work as usual, with no trace of the failed one.
  ASSERT_EQ(plug.Setup(44100, 256), kVst3ResultOk);
  ProbeLog::Clear();
  ASSERT_EQ(plug.Process(block.Data(256)), kVst3ResultOk);
  EXPECT_EQ(Calls().at(0).sampleRate, 44100);
}

TEST_F(Recorder, MapsOnlyActiveFullySuppliedBusesAndIgnoresExtraOnes) {
  // Both arrays live outside the lambdas because the process data points into them until after the
  // call.
  float* missingSecond[2] = {nullptr, nullptr};
  Vst3AudioBusBuffers twoInputs[2] = {};
  // inputs and outputs are the channels the processor should see. A bus counts in full or not at
  // all: with one of its two pointers missing, or one channel where two are expected, it gives 0
  // and not 1.
  const struct {
    const char* name;
    std::function<void(StereoBlock&, Vst3ProcessData&)> change;
    int32_t inputs, outputs;
  } cases[] = {
      {"as given", [](StereoBlock&, Vst3ProcessData&) {}, 2, 2},
      {"input bus deactivated",
       [&](StereoBlock&, Vst3ProcessData&) {
         ASSERT_EQ(plug.ActivateBus(kVst3Audio, kVst3Input, 0, false), kVst3ResultOk);
       },
       0, 2},
      {"second output pointer missing",
       [&](StereoBlock& b, Vst3ProcessData&) {
         missingSecond[0] = b.Output(0).data();
         b.OutputBus().channelBuffers32 = missingSecond;
       },
       2, 0},
      {"no output pointer array", [](StereoBlock& b, Vst3ProcessData&) { b.OutputBus().channelBuffers32 = nullptr; },
       2, 0},
      {"host input bus of one channel", [](StereoBlock& b, Vst3ProcessData&) { b.InputBus().numChannels = 1; }, 0, 2},
      {"no input buses from the host", [](StereoBlock&, Vst3ProcessData& d) { d.numInputs = 0; }, 0, 2},
      {"no input array from the host", [](StereoBlock&, Vst3ProcessData& d) { d.inputs = nullptr; }, 0, 2},
      {"an extra host bus",
       [&](StereoBlock& b, Vst3ProcessData& d) {
         twoInputs[0] = b.InputBus();
         twoInputs[1] = b.InputBus();
         d.inputs = twoInputs;
         d.numInputs = 2;
       },
       2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row has its own block, so pointers and counts damaged by one row do not reach the next.
    StereoBlock b{128};
    for (int ch = 0; ch < 2; ++ch) Fill(b.Output(ch), kUntouched);
    Vst3ProcessData* data = b.Data(128);
    // Runs after Data, on the process data it returned, so that nothing overwrites the change
    // before the call.
    c.change(b, *data);
    ProbeLog::Clear();
    ASSERT_EQ(plug.Process(data), kVst3ResultOk);
    // The plug is shared by the rows. This undoes the row that switches the input bus off; for the
    // others it changes nothing.
    ASSERT_EQ(plug.ActivateBus(kVst3Audio, kVst3Input, 0, true), kVst3ResultOk);
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    const auto& r = calls[0];
    EXPECT_EQ(r.numInputs, c.inputs);
    EXPECT_EQ(r.numOutputs, c.outputs);
    // A bus that was left out shows zero channels in its own entry, so it is not replaced by
    // another one.
    EXPECT_EQ(r.inputBuses[0].channels, c.inputs);
    EXPECT_EQ(r.outputBuses[0].channels, c.outputs);
    if (c.inputs == 2) {
      EXPECT_EQ(r.inputs[1], b.Input(1).data());
    }
    // A bus that contributed nothing is never written, not even through the
    // pointer the host did supply.
    EXPECT_EQ(b.Output(0)[0], c.outputs == 2 ? 0.5f : kUntouched);
  }
}

TEST_F(Recorder, CopiesTheTransportAndAdvancesItPerChunk) {
  // The fields have different values, so a field copied to the wrong place is noticed.
  Vst3ProcessContext host{};
  host.projectTimeSamples = 1000;
  host.continousTimeSamples = 5000;
  host.projectTimeMusic = 8;
  host.barPositionMusic = 4;
  host.cycleStartMusic = 16;
  host.cycleEndMusic = 32;
  host.tempo = 120;
  host.timeSigNumerator = 3;
  host.timeSigDenominator = 4;
  host.samplesToNextClock = 17;
  const uint32_t everything = kVst3Playing | kVst3Recording | kVst3CycleActive | kVst3TempoValid |
                              kVst3TimeSigValid | kVst3ProjectTimeMusicValid | kVst3BarPositionValid |
                              kVst3CycleValid | kVst3ContTimeValid | kVst3ClockValid;

  // Copy: each field with its bit, the sample position always.
  {
    ProbeLog::Clear();
    // The other fields are filled in, but their bits are not set. They must arrive as 0 and not as
    // the numbers above.
    host.state = kVst3TempoValid;
    block.SetContext(&host);
    ASSERT_EQ(plug.Process(block.Data(64)), kVst3ResultOk);
    const auto t = Calls().at(0).transport;
    EXPECT_TRUE(t.hasTempo);
    EXPECT_EQ(t.tempo, 120);
    EXPECT_FALSE(t.hasTimeSignature || t.hasMusicalTime || t.hasBarPosition || t.hasCycle || t.hasContinuousTime);
    EXPECT_FALSE(t.isPlaying || t.isRecording || t.isCycling);
    // The one position that comes through without a bit of its own.
    EXPECT_EQ(t.projectTimeSamples, 1000);
    EXPECT_EQ(t.projectTimeMusic, 0);
    EXPECT_EQ(t.timeSigNumerator, 0);
    EXPECT_EQ(t.continuousTimeSamples, 0);
    EXPECT_EQ(t.samplesToNextClock, 0);
  }
  {
    ProbeLog::Clear();
    // The block holds a pointer to host, so changing the state here is enough and SetContext is
    // not called again.
    host.state = everything;
    ASSERT_EQ(plug.Process(block.Data(64)), kVst3ResultOk);
    const auto t = Calls().at(0).transport;
    EXPECT_TRUE(t.isPlaying && t.isRecording && t.isCycling);
    EXPECT_TRUE(t.hasTempo && t.hasTimeSignature && t.hasMusicalTime && t.hasBarPosition && t.hasCycle &&
                t.hasContinuousTime);
    EXPECT_EQ(t.timeSigNumerator, 3);
    EXPECT_EQ(t.timeSigDenominator, 4);
    EXPECT_EQ(t.projectTimeMusic, 8);
    EXPECT_EQ(t.barPositionMusic, 4);
    EXPECT_EQ(t.cycleStartMusic, 16);
    EXPECT_EQ(t.cycleEndMusic, 32);
    EXPECT_EQ(t.continuousTimeSamples, 5000);
    EXPECT_EQ(t.samplesToNextClock, 17);
  }
  {
    ProbeLog::Clear();
    block.SetContext(nullptr);
    ASSERT_EQ(plug.Process(block.Data(64)), kVst3ResultOk);
    const auto t = Calls().at(0).transport;
    // The call before this one had every field set. A call without a context must leave nothing of
    // that behind.
    EXPECT_FALSE(t.isPlaying || t.hasTempo || t.hasMusicalTime || t.hasContinuousTime);
    EXPECT_EQ(t.tempo, 0);
    EXPECT_EQ(t.projectTimeSamples, 0);
  }

  // Chunks at 256 and 384 of a playing transport at 120 beats per minute and 48000 Hz:
  // a quarter note is 24000 samples. Each chunk is advanced from the block's values,
  // not from the previous chunk's.
  block.SetContext(&host);
  host.state = everything;
  ProbeLog::Clear();
  ASSERT_EQ(ProcessWith(512, {{kA, 256, 0.5}, {kB, 384, 0.5}}), kVst3ResultOk);
  auto calls = Calls();
  ASSERT_EQ(calls.size(), 3u);
  // The chunk starts, and so the distance each chunk is advanced. Adding each start to the
  // previous chunk's values instead would put the third at 256 + 384 = 640.
  const int64_t starts[] = {0, 256, 384};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(starts[i]);
    const auto t = calls[i].transport;
    EXPECT_EQ(t.projectTimeSamples, 1000 + starts[i]);
    EXPECT_EQ(t.continuousTimeSamples, 5000 + starts[i]);
    // In quarter notes, the third chunk starts at 8 + 384/24000 = 8.016.
    EXPECT_DOUBLE_EQ(t.projectTimeMusic, 8 + static_cast<double>(starts[i]) / 24000);
    // Positions of the bar, the cycle and the clock are the block's in every chunk; they are not
    // moved along.
    EXPECT_EQ(t.barPositionMusic, 4);
    EXPECT_EQ(t.cycleStartMusic, 16);
    EXPECT_EQ(t.samplesToNextClock, 17);
  }
  // A check with a number worked out by hand, 256/24000 = 0.01067, so it does not rest on the same
  // formula as the line above.
  EXPECT_NEAR(calls[1].transport.projectTimeMusic - 8, 0.0107, 0.0001);

  // A stopped transport stays where the host put it.
  host.state = everything & ~static_cast<uint32_t>(kVst3Playing);
  ProbeLog::Clear();
  ASSERT_EQ(ProcessWith(512, {{kA, 256, 0.5}}), kVst3ResultOk);
  calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  // The second chunk begins 256 samples later but reports the same position as the first.
  EXPECT_EQ(calls[1].transport.projectTimeSamples, 1000);
  EXPECT_EQ(calls[1].transport.projectTimeMusic, 8);
  // host is local to this test and the block belongs to the fixture, so the pointer is taken back
  // before host goes away.
  block.SetContext(nullptr);
}

}  // namespace
}  // namespace marlin::testhost
