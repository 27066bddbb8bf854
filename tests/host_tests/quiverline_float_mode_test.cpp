// Whatever floating-point mode the host left its audio thread in, the plug-in renders
// the samples it renders in the plain mode, and hands the thread back in the host's
// mode. A decaying tone runs through the subnormal range, where flush-to-zero and
// denormals-are-zero would change the engine's arithmetic, and a directed rounding
// mode changes almost every sample.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "host/host.hpp"
#include "host_tests/quiverline_instance.hpp"
#include "support/float_mode_checks.hpp"

namespace marlin::testhost {
namespace {

namespace ts = marlin::testsupport;

constexpr int32_t kBlock = 240;
constexpr int64_t kFrames = 48000;

class QuiverlineFloatMode : public QuiverlineHost {
 protected:
  // Renders the decaying tone through a fresh instance set up by prepare, every
  // process call made from a thread in the given mode; both sides, block after block.
  std::vector<float> Render(const std::function<void(const Instance&)>& prepare, ts::ControlWord mode) const {
    Instance target = NewInstance();
    prepare(target);
    Vst3IAudioProcessor* ap = target.processor.get();
    Vst3ProcessSetup setup = MakeProcessSetup(48000, kBlock);
    EXPECT_EQ(ap->vtbl->setupProcessing(ap, &setup), kVst3ResultOk);
    EXPECT_EQ(target.component->vtbl->setActive(target.component.get(), 1), kVst3ResultOk);
    EXPECT_EQ(ap->vtbl->setProcessing(ap, 1), kVst3ResultOk);
    const std::vector<float> tone[2] = {ts::DecayingTone(kFrames, 0), ts::DecayingTone(kFrames, 1)};
    std::vector<float> out;
    StereoBlock block(kBlock);
    for (int64_t start = 0; start < kFrames; start += kBlock) {
      for (int side = 0; side < 2; ++side) {
        std::copy_n(tone[side].begin() + start, kBlock, block.Input(side).begin());
      }
      {
        const ts::ThreadFloatMode host(mode);
        EXPECT_EQ(ap->vtbl->process(ap, block.Data(kBlock)), kVst3ResultOk);
        {
          SCOPED_TRACE(testing::Message() << "after the block at " << start);
          ts::ExpectHostModeBack(mode);
        }
      }
      for (int side = 0; side < 2; ++side) out.insert(out.end(), block.Output(side).begin(), block.Output(side).end());
    }
    EXPECT_EQ(ap->vtbl->setProcessing(ap, 0), kVst3ResultOk);
    return out;
  }
};

TEST_F(QuiverlineFloatMode, EveryHostModeRendersThePlainModesSamples) {
  auto set = [](std::vector<std::pair<ParamID, double>> values) {
    return [values](const Instance& i) {
      Vst3IEditController* ec = i.controller.get();
      for (const auto& [id, v] : values) EXPECT_EQ(ec->vtbl->setParamNormalized(ec, id, v), kVst3ResultOk);
    };
  };
  const struct {
    const char* name;
    std::function<void(const Instance&)> prepare;
  } settings[] = {
      {"defaults", set({})},
      {"-7 semitones, 16 stages", set({{0, 5.0 / 24}, {2, 1.0}})},
      {"Hard Flange", set({{4, 2.0 / 3}})},
  };
  for (const auto& s : settings) {
    SCOPED_TRACE(s.name);
    ts::ExpectEveryModeRendersThePlainSamples([&](ts::ControlWord mode) { return Render(s.prepare, mode); });
  }
}

}  // namespace
}  // namespace marlin::testhost
