// Host-call reports and termination, through the test module's Observer, and the
// capacity of the parameter change array as the reports show it.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "process/plug.hpp"
#include "process/probe_log.hpp"
#include "testplugin/probe.hpp"

namespace marlin::testhost {
namespace {

// Parameter ID used for the automation in these tests; it comes back as the first integer of each
// parameter report.
constexpr uint32_t kA = 100;

// Copies the host-call records in log order. The name must match exactly, so asking for
// "IAudioProcessor.process" does not also return the ".process.parameter" reports.
std::vector<Recorded> Reports(const char* method) {
  std::vector<Recorded> out;
  for (auto& r : ProbeLog::Of(ProbeKind::HostCall)) {
    if (r.method == method) out.push_back(r);
  }
  return out;
}

// Member order matters: the factory is made from the module and the instance from the factory, and
// destruction runs in reverse, so the module goes last.
class Observer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is process-wide, so an earlier test in the same run may have left recording off.
    ProbeLog::SetEnabled(true);
    ASSERT_TRUE(plug);
    // The instance is built with the fixture, before SetUp runs; clearing here keeps records of
    // its creation out of the tests.
    ProbeLog::Clear();
  }

  Module module{QUIVERLINE_TEST_BUNDLE};
  Factory factory{module};
  Plug plug{factory, "Observer"};
  // 512 frames is the largest block requested here. The bigger sizes in the capacity test go only
  // to Setup, and the blocks processed there stay at 64.
  StereoBlock block{512};
};

// The rows share one instance and run in order, so they also walk the life cycle: set-up,
// activation and processing on come before the process row, which would go unreported while
// processing is off.
TEST_F(Observer, ReportsEachProcessingCallWithItsArguments) {
  Vst3IComponent* c = plug.Component();
  Vst3IAudioProcessor* p = plug.Processor();
  SpeakerArrangement stereo = kVst3ArrStereo;
  // Destinations for the two getters; what is written to them is not checked.
  SpeakerArrangement arr = 0;
  Vst3BusInfo info{};
  const struct {
    const char* method;
    std::function<void()> call;
    std::array<int64_t, 3> ints;
    // Carries floating-point arguments such as the sample rate, and also activateBus's on flag,
    // because media type, direction and index already fill the three integers.
    double value;
  } cases[] = {
      {"IComponent.initialize", [&] { plug.Initialize(); }, {0, 0, 0}, 0},
      {"IComponent.setIoMode", [&] { c->vtbl->setIoMode(c, 2); }, {2, 0, 0}, 0},
      {"IComponent.getBusCount", [&] { c->vtbl->getBusCount(c, kVst3Event, kVst3Output); }, {1, 1, 0}, 0},
      {"IComponent.getBusInfo", [&] { c->vtbl->getBusInfo(c, kVst3Audio, kVst3Output, 3, &info); }, {0, 1, 3}, 0},
      {"IComponent.activateBus", [&] { plug.ActivateBus(kVst3Audio, kVst3Input, 0, true); }, {0, 0, 0}, 1},
      {"IAudioProcessor.setBusArrangements", [&] { p->vtbl->setBusArrangements(p, &stereo, 1, &stereo, 1); },
       {1, 1, 0}, 0},
      {"IAudioProcessor.getBusArrangement", [&] { p->vtbl->getBusArrangement(p, kVst3Output, 0, &arr); },
       {1, 0, 0}, 0},
      {"IAudioProcessor.canProcessSampleSize", [&] { p->vtbl->canProcessSampleSize(p, kVst3Sample64); }, {1, 0, 0},
       0},
      {"IAudioProcessor.getLatencySamples", [&] { p->vtbl->getLatencySamples(p); }, {0, 0, 0}, 0},
      {"IAudioProcessor.getTailSamples", [&] { p->vtbl->getTailSamples(p); }, {0, 0, 0}, 0},
      {"IAudioProcessor.setupProcessing", [&] { plug.Setup(44100, 256); }, {256, kVst3Realtime, kVst3Sample32},
       44100},
      {"IComponent.setActive", [&] { plug.SetActive(true); }, {1, 0, 0}, 0},
      {"IAudioProcessor.setProcessing", [&] { plug.SetProcessing(true); }, {1, 0, 0}, 0},
      {"IAudioProcessor.process", [&] { plug.Process(block.Data(200)); }, {200, 1, 1}, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.method);
    // Emptied for each row so that the front record belongs to this call. Only that first record
    // is compared, which leaves room for further reports from the same call.
    ProbeLog::Clear();
    k.call();
    const auto calls = ProbeLog::Of(ProbeKind::HostCall);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().method, k.method);
    EXPECT_EQ(calls.front().ints, k.ints);
    EXPECT_EQ(calls.front().value, k.value);
  }
}

TEST_F(Observer, ReportsEveryParameterChangeJustBeforeItsGroupIsApplied) {
  ASSERT_TRUE(plug.Start(48000, 512));
  auto changes = MakeHost<HostParameterChanges>();
  // Added latest first, yet expected in offset order. The offsets cut the 512 samples into 0 to
  // 100, 100 to 300 and 300 to 512, hence audio runs of 100, 200 and 212.
  changes->Add(kA, 300, 0.75);
  changes->Add(kA, 100, 0.25);
  block.SetParameterChanges(changes->Changes());
  ProbeLog::Clear();
  ASSERT_EQ(plug.Process(block.Data(512)), kVst3ResultOk);

  // Three kinds of record are merged into one list so that their relative order is tested; other
  // kinds are skipped. std::to_string prints six decimals, so 0.25 reads "0.250000".
  std::vector<std::string> seen;
  for (const auto& r : ProbeLog::All()) {
    if (r.kind == ProbeKind::HostCall) {
      std::string call = r.method;
      if (r.method == "IAudioProcessor.process.parameter") {
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a "(" +
        // std::string inlined at -O2 for aarch64.
        call += '(';
        call += std::to_string(r.ints[0]) + "," + std::to_string(r.ints[1]) + "," + std::to_string(r.value);
        call += ')';
      }
      seen.push_back(call);
    } else if (r.kind == ProbeKind::Automation) {
      seen.push_back("applied " + std::to_string(r.value));
    } else if (r.kind == ProbeKind::ProcessAudio) {
      seen.push_back("audio " + std::to_string(r.raw.numSamples));
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "IAudioProcessor.process",
                      "audio 100",
                      "IAudioProcessor.process.parameter(100,100,0.250000)",
                      "applied 0.250000",
                      "audio 200",
                      "IAudioProcessor.process.parameter(100,300,0.750000)",
                      "applied 0.750000",
                      "audio 212",
                  }));
}

// The call still succeeds, but leaves no record of any kind: neither a host-call report nor
// rendered audio.
TEST_F(Observer, MakesNoProcessReportWhileNotProcessing) {
  ASSERT_TRUE(plug.Start(48000, 512));
  ASSERT_EQ(plug.SetProcessing(false), kVst3ResultOk);
  ProbeLog::Clear();
  EXPECT_EQ(plug.Process(block.Data(64)), kVst3ResultOk);
  EXPECT_TRUE(ProbeLog::All().empty());
}

TEST_F(Observer, ARefusedProcessingChangeChangesNothing) {
  ASSERT_TRUE(plug.Start(48000, 512));
  Vst3IEditController* ec = plug.Controller();
  // Arms or disarms the refusal through a parameter value that makes the test processor reject
  // processing changes; 0 lets them through.
  auto refuse = [&](bool on) {
    ASSERT_EQ(ec->vtbl->setParamNormalized(ec, testplugin::kRecorderParamB, on ? testplugin::kRefusingParamB : 0),
              kVst3ResultOk);
  };
  // Process returns OK whether or not processing is on, so the state is read from whether the
  // block left a ProcessAudio record.
  auto rendered = [&] {
    ProbeLog::Clear();
    EXPECT_EQ(plug.Process(block.Data(64)), kVst3ResultOk);
    return !ProbeLog::Of(ProbeKind::ProcessAudio).empty();
  };
  // Gathers, across all requests, the state asked for and whether it was refused. {0, 1} is a
  // refused switch-off, {0, 0} an accepted one and {1, 1} a refused switch-on.
  std::vector<std::array<int64_t, 2>> asked;
  auto request = [&](bool on) {
    ProbeLog::Clear();
    tresult r = plug.SetProcessing(on);
    for (const auto& rec : ProbeLog::Of(ProbeKind::SetProcessing)) asked.push_back({rec.ints[0], rec.ints[1]});
    return r;
  };

  refuse(true);
  EXPECT_EQ(request(false), kVst3ResultFalse);
  EXPECT_TRUE(rendered());  // still processing
  refuse(false);
  EXPECT_EQ(request(false), kVst3ResultOk);
  EXPECT_FALSE(rendered());
  refuse(true);
  EXPECT_EQ(request(true), kVst3ResultFalse);
  EXPECT_FALSE(rendered());  // still stopped
  EXPECT_EQ(asked, (std::vector<std::array<int64_t, 2>>{{0, 1}, {0, 0}, {1, 1}}));
}

TEST_F(Observer, NullSetupIsRefusedUnreportedAndLogged) {
  StderrCapture capture;
  EXPECT_EQ(plug.Processor()->vtbl->setupProcessing(plug.Processor(), nullptr), kVst3ResultFalse);
  const std::string log = capture.Finish();
  EXPECT_NE(log.find("marlin: panic in CoreAudioSetupProcessing: "), std::string::npos) << log;
  EXPECT_TRUE(Reports("IAudioProcessor.setupProcessing").empty());
}

TEST_F(Observer, TerminateIsRetriedAfterAFailureAndCalledOnceAfterSuccess) {
  Vst3IComponent* c = plug.Component();
  EXPECT_EQ(c->vtbl->terminate(c), kVst3ResultFalse);
  EXPECT_EQ(c->vtbl->terminate(c), kVst3ResultOk);
  EXPECT_EQ(c->vtbl->terminate(c), kVst3ResultOk);
  const auto calls = ProbeLog::Of(ProbeKind::Terminate);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].ints[0], 1);  // refused
  EXPECT_EQ(calls[1].ints[0], 0);
  // All three host calls are reported, although the third is answered with OK without reaching the
  // processor again.
  EXPECT_EQ(Reports("IComponent.terminate").size(), 3u);
}

// The change array holds the block size clamped to 128..16384 entries; points
// beyond it overwrite the newest stored change of their parameter or are lost.
TEST_F(Observer, ParameterChangeArrayCapacityFollowsTheBlockSize) {
  // Processing is switched on once, before the loop. The reports after each Setup show that
  // changing the block size leaves it on.
  ASSERT_EQ(plug.Initialize(), kVst3ResultOk);
  ASSERT_EQ(plug.SetActive(true), kVst3ResultOk);
  ASSERT_EQ(plug.SetProcessing(true), kVst3ResultOk);
  // One size below the range, one inside it and one above, so both clamps are exercised.
  const struct {
    int32_t blockSize;
    int32_t capacity;
  } cases[] = {{64, 128}, {4096, 4096}, {65536, 16384}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.blockSize);
    ASSERT_EQ(plug.Setup(48000, k.blockSize), kVst3ResultOk);
    // Two points more than fit, each for its own parameter.
    auto changes = MakeHost<HostParameterChanges>();
    // With distinct IDs the surplus points have no stored change to overwrite, so they are lost.
    // At a capacity of 128, IDs 1000 to 1129 are sent and 1127 is the last one reported.
    for (int32_t i = 0; i < k.capacity + 2; ++i) changes->Add(static_cast<ParamID>(1000 + i), 0, 0.5);
    block.SetParameterChanges(changes->Changes());
    ProbeLog::Clear();
    ASSERT_EQ(plug.Process(block.Data(64)), kVst3ResultOk);
    const auto reports = Reports("IAudioProcessor.process.parameter");
    // Fatal on a mismatch, so back() is never called on an empty list.
    ASSERT_EQ(reports.size(), static_cast<size_t>(k.capacity));
    EXPECT_EQ(reports.back().ints[0], 1000 + k.capacity - 1);
  }

  // At a capacity of 128, 130 points of one parameter: the last two overwrite the
  // 128th stored point in turn, so the block ends at the last value.
  ASSERT_EQ(plug.Setup(48000, 64), kVst3ResultOk);
  auto changes = MakeHost<HostParameterChanges>();
  // Offset and value both follow i, which shows which point survived. Points 0 to 127 fill the
  // array, then 128 and 129 replace the last entry: report 126 keeps offset 126 and report 127
  // carries 129. Offsets beyond the 64-sample block are still reported as sent.
  for (int32_t i = 0; i < 130; ++i) changes->Add(kA, i, i / 1000.0);
  block.SetParameterChanges(changes->Changes());
  ProbeLog::Clear();
  ASSERT_EQ(plug.Process(block.Data(64)), kVst3ResultOk);
  const auto reports = Reports("IAudioProcessor.process.parameter");
  ASSERT_EQ(reports.size(), 128u);
  EXPECT_EQ(reports[126].ints[1], 126);
  EXPECT_EQ(reports.back().ints[1], 129);
  EXPECT_EQ(reports.back().value, 0.129);
  // The surviving value must also become the parameter's value, not just appear in the report.
  EXPECT_DOUBLE_EQ(plug.ParamNormalized(kA), 0.129);
  // The block belongs to the fixture and outlives this local list, so the list is detached before
  // it is released.
  block.SetParameterChanges(nullptr);
}

}  // namespace
}  // namespace marlin::testhost
