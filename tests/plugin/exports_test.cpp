// The exported call layer's answers when a handle names no instance: result-code
// functions answer kResultFalse and write nothing, value functions their fallback.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bridge/component.h"
#include "host/stderr_capture.hpp"

namespace {

// Handle 0 means none; the other one was never handed out.
const uint64_t kNoInstance[] = {0, uint64_t{1} << 40};

// A host structure the call must leave exactly as it was.
template <typename T>
struct Untouched {
  // Fills the object byte by byte, padding included, with a pattern that a real answer is unlikely
  // to leave behind.
  Untouched() { std::memset(&value, 0xAB, sizeof value); }
  // Compares raw bytes with a second object filled the same way. This works for structures and
  // arrays without an == of their own and also notices writes of a single byte. T has to be a
  // plain data type, because memset overwrites it.
  bool Intact() const {
    T pattern;
    std::memset(&pattern, 0xAB, sizeof pattern);
    return std::memcmp(&value, &pattern, sizeof value) == 0;
  }
  T value;
};

TEST(ExportedFunctions, ResultCodeFunctionsAnswerFalseAndWriteNothing) {
  for (uint64_t h : kNoInstance) {
    SCOPED_TRACE(h);
    // One output per function that writes a result, so that a stray write can be traced to its
    // function.
    Untouched<Vst3BusInfo> bus;
    Untouched<uint64_t> arrangement;
    Untouched<Vst3ParameterInfo> param;
    Untouched<String128> text;
    Untouched<double> value;
    Untouched<uint32_t> paramID;
    Untouched<Vst3ProgramListInfo> programList;
    Untouched<String128> programName;
    // A readable number, so the text itself gives no ground for refusal.
    String128 input = {'1', 0};
    // The two lowest bits, one per speaker, are the VST3 stereo arrangement.
    uint64_t stereo[] = {3};
    Vst3ProcessSetup setup{kVst3Realtime, kVst3Sample32, 512, 48000};

    // The lambdas capture the handle and the outputs by reference, which is fine because they run
    // within the same loop pass. The name is kept beside each call for the failure trace. Several
    // calls pass null streams or hosts, and the expected answer stays the same.
    const std::pair<const char*, std::function<tresult()>> calls[] = {
        {"CoreComponentInitialize", [&] { return CoreComponentInitialize(h, nullptr); }},
        {"CoreComponentTerminate", [&] { return CoreComponentTerminate(h); }},
        {"CoreComponentSetIoMode", [&] { return CoreComponentSetIoMode(h, kVst3Simple); }},
        {"CoreComponentGetBusInfo", [&] { return CoreComponentGetBusInfo(h, kVst3Audio, kVst3Input, 0, &bus.value); }},
        {"CoreComponentActivateBus", [&] { return CoreComponentActivateBus(h, kVst3Audio, kVst3Input, 0, 1); }},
        {"CoreComponentSetActive", [&] { return CoreComponentSetActive(h, 1); }},
        {"CoreComponentSetState", [&] { return CoreComponentSetState(h, nullptr); }},
        {"CoreComponentGetState", [&] { return CoreComponentGetState(h, nullptr); }},
        {"CoreAudioSetBusArrangements", [&] { return CoreAudioSetBusArrangements(h, stereo, 1, stereo, 1); }},
        {"CoreAudioGetBusArrangement", [&] { return CoreAudioGetBusArrangement(h, kVst3Input, 0, &arrangement.value); }},
        {"CoreAudioCanProcessSampleSize", [&] { return CoreAudioCanProcessSampleSize(h, kVst3Sample32); }},
        {"CoreAudioSetupProcessing", [&] { return CoreAudioSetupProcessing(h, &setup); }},
        {"CoreAudioSetProcessing", [&] { return CoreAudioSetProcessing(h, 1); }},
        {"CoreAudioProcess", [&] { return CoreAudioProcess(h, nullptr); }},
        {"CoreEditControllerSetComponentState", [&] { return CoreEditControllerSetComponentState(h, nullptr); }},
        {"CoreEditControllerSetState", [&] { return CoreEditControllerSetState(h, nullptr); }},
        {"CoreEditControllerGetState", [&] { return CoreEditControllerGetState(h, nullptr); }},
        {"CoreEditControllerGetParameterInfo", [&] { return CoreEditControllerGetParameterInfo(h, 0, &param.value); }},
        {"CoreEditControllerGetParamStringByValue",
         [&] { return CoreEditControllerGetParamStringByValue(h, 0, 0.5, text.value); }},
        {"CoreEditControllerGetParamValueByString",
         [&] { return CoreEditControllerGetParamValueByString(h, 0, input, &value.value); }},
        {"CoreEditControllerSetParamNormalized", [&] { return CoreEditControllerSetParamNormalized(h, 0, 0.5); }},
        {"CoreEditControllerSetComponentHandler", [&] { return CoreEditControllerSetComponentHandler(h, nullptr); }},
        {"CoreGetMIDIControllerAssignment",
         [&] { return CoreGetMIDIControllerAssignment(h, 0, 0, 7, &paramID.value); }},
        {"CoreFactoryProgramListInfo", [&] { return CoreFactoryProgramListInfo(h, &programList.value); }},
        {"CoreFactoryProgramName", [&] { return CoreFactoryProgramName(h, 0, 0, programName.value); }},
    };
    for (const auto& [name, call] : calls) {
      SCOPED_TRACE(name);
      EXPECT_EQ(call(), kVst3ResultFalse);
    }
    // Checked once all calls have run, so a write by any of them is caught here.
    EXPECT_TRUE(bus.Intact());
    EXPECT_TRUE(arrangement.Intact());
    EXPECT_TRUE(param.Intact());
    EXPECT_TRUE(text.Intact());
    EXPECT_TRUE(value.Intact());
    EXPECT_TRUE(paramID.Intact());
    EXPECT_TRUE(programList.Intact());
    EXPECT_TRUE(programName.Intact());
  }
}

TEST(ExportedFunctions, ValueFunctionsAnswerTheirFallback) {
  for (uint64_t h : kNoInstance) {
    SCOPED_TRACE(h);
    EXPECT_EQ(CoreComponentGetBusCount(h, kVst3Audio, kVst3Input), 0);
    EXPECT_EQ(CoreEditControllerGetParameterCount(h), 0);
    EXPECT_EQ(CoreAudioGetLatencySamples(h), 0u);
    EXPECT_EQ(CoreAudioGetTailSamples(h), 0u);
    // With no parameter to convert by, both conversions return their input. The different inputs
    // 0.25 and 0.75 rule out a fixed answer.
    EXPECT_EQ(CoreEditControllerNormalizedParamToPlain(h, 0, 0.25), 0.25);
    EXPECT_EQ(CoreEditControllerPlainParamToNormalized(h, 0, 0.75), 0.75);
    // There is no input to hand back here, so the fallback is 0.
    EXPECT_EQ(CoreEditControllerGetParamNormalized(h, 0), 0.0);
    EXPECT_EQ(CoreHasMIDIControllerMapping(h), 0);
    EXPECT_EQ(CoreFactoryProgramListCount(h), 0);
    // Starts at a value that is neither 0 nor 1, so that even a cleared flag would count as a
    // write.
    uint8_t scalable = 0xAB;
    // As with instances, a view handle of 0 means that no view was created.
    EXPECT_EQ(CoreEditControllerCreateView(h, nullptr, &scalable), 0u);
    EXPECT_EQ(scalable, 0xAB);
    CoreReleaseComponent(h);  // nothing to release, nothing to fail
  }
}

// A view or timer handle that names nothing is a broken host contract: contained,
// logged under the function's name, answered with kResultFalse. Arguments the
// functions check themselves are answered first, without a look-up or a log.
TEST(ExportedFunctions, ViewHandlesThatNameNothingAreContained) {
  const char* x11 = VST3_PLATFORM_TYPE_X11_EMBED_WINDOW_ID;
  for (uint64_t h : kNoInstance) {
    SCOPED_TRACE(h);
    Untouched<Vst3ViewRect> size;
    Vst3ViewRect rect{0, 0, 10, 10};
    // The arguments here pass the functions' own checks: pointers are set, the parent window is 7
    // and the scale is 2. That way each call gets as far as looking up the handle.
    const std::pair<const char*, std::function<tresult()>> calls[] = {
        {"CorePlugViewSupportsPlatform", [&] { return CorePlugViewSupportsPlatform(h, x11); }},
        {"CorePlugViewAttach", [&] { return CorePlugViewAttach(h, 7, x11); }},
        {"CorePlugViewRemove", [&] { return CorePlugViewRemove(h); }},
        {"CorePlugViewGetSize", [&] { return CorePlugViewGetSize(h, &size.value); }},
        {"CorePlugViewResize", [&] { return CorePlugViewResize(h, &rect); }},
        {"CorePlugViewCanResize", [&] { return CorePlugViewCanResize(h); }},
        {"CorePlugViewConstrainSize", [&] { return CorePlugViewConstrainSize(h, &rect); }},
        {"CorePlugViewWheel", [&] { return CorePlugViewWheel(h, 1); }},
        {"CorePlugViewKey", [&] { return CorePlugViewKey(h, 'a', 0, 0, 1); }},
        {"CorePlugViewFocus", [&] { return CorePlugViewFocus(h, 1); }},
        {"CorePlugViewScale", [&] { return CorePlugViewScale(h, 2); }},
    };
    for (const auto& [name, call] : calls) {
      SCOPED_TRACE(name);
      // A new capture for each call keeps the log lines of different functions apart. Finish
      // returns the text collected since then.
      marlin::testhost::StderrCapture capture;
      EXPECT_EQ(call(), kVst3ResultFalse);
      const std::string log = capture.Finish();
      const std::string first = std::string("marlin: panic in ") + name + ": unknown view handle " + std::to_string(h);
      // rfind with position 0 tests for a prefix: the log must begin with this line, and more
      // output may follow it.
      EXPECT_EQ(log.rfind(first + "\n", 0), 0u) << log;
    }
    EXPECT_TRUE(size.Intact());
    // Resize and ConstrainSize got this rectangle by pointer and must not have altered it.
    EXPECT_EQ(rect.right, 10);

    // One capture covers both calls, so each message is searched for anywhere in the text. The
    // timer call reports a timer handle, not a view handle.
    marlin::testhost::StderrCapture capture;
    CorePlugViewDestroy(h);
    CorePlugViewTimerTick(h);
    const std::string log = capture.Finish();
    EXPECT_NE(log.find("marlin: panic in CorePlugViewDestroy: unknown view handle "), std::string::npos) << log;
    EXPECT_NE(log.find("marlin: panic in CorePlugViewTimerTick: unknown timer handle "), std::string::npos) << log;

    // The handle is still unknown in these calls, so kVst3InvalidArgument shows that the argument
    // check ran before the look-up.
    marlin::testhost::StderrCapture quiet;
    EXPECT_EQ(CorePlugViewAttach(h, 0, x11), kVst3InvalidArgument);
    EXPECT_EQ(CorePlugViewAttach(h, 7, nullptr), kVst3InvalidArgument);
    EXPECT_EQ(CorePlugViewGetSize(h, nullptr), kVst3InvalidArgument);
    EXPECT_EQ(CorePlugViewResize(h, nullptr), kVst3InvalidArgument);
    EXPECT_EQ(CorePlugViewConstrainSize(h, nullptr), kVst3InvalidArgument);
    EXPECT_EQ(CorePlugViewScale(h, 0), kVst3InvalidArgument);
    // A null platform is answered with the same code as an unknown handle. Only the empty log
    // below shows that no look-up took place.
    EXPECT_EQ(CorePlugViewSupportsPlatform(h, nullptr), kVst3ResultFalse);
    EXPECT_EQ(quiet.Finish(), "");
  }
}

}  // namespace
