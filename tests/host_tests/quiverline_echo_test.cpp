// A reloaded session must sound as it was saved. After a state load, and after a
// program the host was told of, hosts send the values back: through
// setParamNormalized as floats and through the process call's parameter queues at
// offset 0. Such an echo is not the user taking over: it must change neither the
// sound nor the bytes saved afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "host_tests/quiverline_instance.hpp"

namespace marlin::testhost {
namespace {

constexpr int32_t kBlock = 128;
constexpr int kBlocks = 12;
constexpr ParamID kParamCount = 5;

struct Rendered {
  std::vector<float> samples;  // both sides, block after block
  std::vector<uint8_t> savedAfterLoad;
  std::vector<uint8_t> savedAfterRendering;
};

class QuiverlineEcho : public QuiverlineHost {
 protected:
  // A new instance loads the state; echo then sends every parameter's value back
  // before the first block (nothing when it is empty). The instance then renders.
  Rendered Reload(const std::vector<uint8_t>& saved, const std::function<void(const Instance&)>& echo,
                  bool echoInQueue) const {
    Rendered r;
    Instance target = NewInstance();
    EXPECT_EQ(SetState(target, saved), kVst3ResultOk);
    Vst3IEditController* ec = target.controller.get();
    auto queue = MakeHost<HostParameterChanges>();
    if (echoInQueue) {
      for (ParamID id = 0; id < kParamCount; ++id) {
        queue->Add(id, 0, static_cast<float>(ec->vtbl->getParamNormalized(ec, id)));
      }
    }
    if (echo) echo(target);
    r.savedAfterLoad = GetState(target);

    Vst3IAudioProcessor* ap = target.processor.get();
    Vst3ProcessSetup setup = MakeProcessSetup(44100, kBlock);
    EXPECT_EQ(ap->vtbl->setupProcessing(ap, &setup), kVst3ResultOk);
    EXPECT_EQ(target.component->vtbl->setActive(target.component.get(), 1), kVst3ResultOk);
    EXPECT_EQ(ap->vtbl->setProcessing(ap, 1), kVst3ResultOk);
    StereoBlock block(kBlock);
    for (int b = 0; b < kBlocks; ++b) {
      for (int32_t k = 0; k < kBlock; ++k) {
        float t = static_cast<float>(b * kBlock + k);
        block.Input(0)[static_cast<size_t>(k)] = std::sin(0.031f * t);
        block.Input(1)[static_cast<size_t>(k)] = 0.5f * std::cos(0.017f * t);
      }
      block.SetParameterChanges(b == 0 ? queue->Changes() : nullptr);
      EXPECT_EQ(ap->vtbl->process(ap, block.Data(kBlock)), kVst3ResultOk);
      for (int side = 0; side < 2; ++side) {
        r.samples.insert(r.samples.end(), block.Output(side).begin(), block.Output(side).end());
      }
    }
    EXPECT_EQ(ap->vtbl->setProcessing(ap, 0), kVst3ResultOk);
    r.savedAfterRendering = GetState(target);
    return r;
  }

  // Every parameter's value, as the host keeps it (a float), sent back through the
  // controller.
  static void EchoThroughController(const Instance& target) {
    Vst3IEditController* ec = target.controller.get();
    for (ParamID id = 0; id < kParamCount; ++id) {
      const float kept = static_cast<float>(ec->vtbl->getParamNormalized(ec, id));
      EXPECT_EQ(ec->vtbl->setParamNormalized(ec, id, kept), kVst3ResultOk);
    }
  }

  // The states to reload: a fresh instance and each factory program.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> Sessions() const {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    out.emplace_back("fresh instance", GetState(NewInstance()));
    const char* names[] = {"Default", "Soft Flange", "Hard Flange", "WishyWoshy"};
    for (int program = 0; program < 4; ++program) {
      Instance source = NewInstance();
      Vst3IEditController* ec = source.controller.get();
      // The fresh instance already sits on program 0: pass through another first.
      if (program == 0) {
        EXPECT_EQ(ec->vtbl->setParamNormalized(ec, 4, 1.0), kVst3ResultOk);
      }
      EXPECT_EQ(ec->vtbl->setParamNormalized(ec, 4, program / 3.0), kVst3ResultOk);
      out.emplace_back(names[program], GetState(source));
    }
    return out;
  }
};

TEST_F(QuiverlineEcho, EchoedValuesChangeNeitherSoundNorSavedBytes) {
  for (const auto& [name, saved] : Sessions()) {
    SCOPED_TRACE(name);
    const Rendered plain = Reload(saved, nullptr, false);
    EXPECT_EQ(plain.savedAfterLoad, saved);
    const struct {
      const char* how;
      bool controller;
      bool queue;
    } echoes[] = {{"controller", true, false}, {"queue", false, true}, {"both", true, true}};
    for (const auto& e : echoes) {
      SCOPED_TRACE(e.how);
      const Rendered echoed = Reload(saved, e.controller ? EchoThroughController : nullptr, e.queue);
      EXPECT_EQ(echoed.savedAfterLoad, saved);
      EXPECT_EQ(echoed.savedAfterRendering, plain.savedAfterRendering);
      ASSERT_EQ(echoed.samples.size(), plain.samples.size());
      EXPECT_EQ(std::memcmp(echoed.samples.data(), plain.samples.data(), plain.samples.size() * sizeof(float)), 0);
    }
  }
}

// The echo window is narrow: outside it, and after the first real change, an edit
// to Granularity's minimum is the user taking over, as always.
TEST_F(QuiverlineEcho, OnlyTheRestoredValueIsIgnoredAndOnlyUntilTheFirstChange) {
  // "Soft Flange" keeps its grain in the factory grain length: Granularity at its
  // minimum shows 0.02 while that is set, 1 once an edit dropped it.
  ASSERT_EQ(SetParam(4, 1.0 / 3), kVst3ResultOk);
  const std::vector<uint8_t> soft = GetState();
  ASSERT_EQ(Text(1, 0), u"0.02");

  // Right after a program, as after a load, the echo of Granularity at its minimum
  // keeps the program's grain; a different value ends the window, and from then on
  // the Part's rule holds: the minimum is an edit.
  ASSERT_EQ(SetParam(1, 0), kVst3ResultOk);
  EXPECT_EQ(Text(1, 0), u"0.02");
  EXPECT_EQ(GetState(), soft);
  ASSERT_EQ(SetParam(1, 0.5), kVst3ResultOk);
  ASSERT_EQ(SetParam(1, 0), kVst3ResultOk);
  EXPECT_EQ(Text(1, 0), u"1");

  // After a load: the echo is ignored, a real change ends the window, and the
  // value after it is an edit again.
  ASSERT_EQ(SetState(soft), kVst3ResultOk);
  ASSERT_EQ(SetParam(1, 0), kVst3ResultOk);
  EXPECT_EQ(Text(1, 0), u"0.02");
  EXPECT_EQ(GetState(), soft);
  ASSERT_EQ(SetParam(1, 0.5), kVst3ResultOk);
  ASSERT_EQ(SetParam(1, 0), kVst3ResultOk);
  EXPECT_EQ(Text(1, 0), u"1");

  // The window is per parameter: Semitones' echo is still ignored (its startup bit
  // stays as loaded) while Granularity's ended.
  Instance fresh = NewInstance();
  const std::vector<uint8_t> freshState = GetState(fresh);
  ASSERT_EQ(SetState(freshState), kVst3ResultOk);
  ASSERT_EQ(SetParam(1, 0.25), kVst3ResultOk);
  ASSERT_EQ(SetParam(0, static_cast<float>(Param(0))), kVst3ResultOk);
  std::vector<uint8_t> now = GetState();
  EXPECT_EQ(now[86], 7 & ~2) << "only Granularity's startup bit cleared";

  // A program applied after a window ended opens it again: Hard Flange's grain
  // survives the echo, and only a different value first makes the minimum an edit.
  ASSERT_EQ(SetState(soft), kVst3ResultOk);
  ASSERT_EQ(SetParam(1, 0.5), kVst3ResultOk);
  ASSERT_EQ(SetParam(4, 2.0 / 3), kVst3ResultOk);  // Hard Flange, 0.04
  ASSERT_EQ(Text(1, 0), u"0.04");
  const std::vector<uint8_t> hard = GetState();
  ASSERT_EQ(SetParam(1, 0), kVst3ResultOk);
  EXPECT_EQ(Text(1, 0), u"0.04");
  EXPECT_EQ(GetState(), hard);
  ASSERT_EQ(SetParam(1, 0.75), kVst3ResultOk);
  ASSERT_EQ(SetParam(1, 0), kVst3ResultOk);
  EXPECT_EQ(Text(1, 0), u"1");
}

// Hosts told of a program read every parameter and send the values back, through
// the controller and at offset 0 of the next block's queue. After each program,
// applied by the controller with processing off or by the audio thread (deferred
// from the controller, or from the block's queue), that echo changes neither the
// sound nor the saved bytes.
TEST_F(QuiverlineEcho, TheEchoAfterAProgramChangesNeitherSoundNorSavedBytes) {
  enum class How { controller, deferred, queue };
  struct Run {
    std::vector<float> samples;
    std::vector<uint8_t> savedAfterEcho;
    std::vector<uint8_t> savedAfterRendering;
  };
  const auto render = [&](int program, How how, bool echo) {
    Run r;
    Instance target = NewInstance();
    Vst3IEditController* ec = target.controller.get();
    Vst3IAudioProcessor* ap = target.processor.get();
    Vst3ProcessSetup setup = MakeProcessSetup(44100, kBlock);
    EXPECT_EQ(ap->vtbl->setupProcessing(ap, &setup), kVst3ResultOk);
    EXPECT_EQ(target.component->vtbl->setActive(target.component.get(), 1), kVst3ResultOk);
    // The fresh instance already sits on program 0: pass through another first.
    if (program == 0) {
      EXPECT_EQ(ec->vtbl->setParamNormalized(ec, 4, 1.0), kVst3ResultOk);
    }
    const double chosen = program / 3.0;
    if (how == How::controller) {
      EXPECT_EQ(ec->vtbl->setParamNormalized(ec, 4, chosen), kVst3ResultOk);
    }
    EXPECT_EQ(ap->vtbl->setProcessing(ap, 1), kVst3ResultOk);
    if (how == How::deferred) {
      EXPECT_EQ(ec->vtbl->setParamNormalized(ec, 4, chosen), kVst3ResultOk);
    }

    auto programChange = MakeHost<HostParameterChanges>();
    programChange->Add(4, 0, chosen);
    auto echoQueue = MakeHost<HostParameterChanges>();
    StereoBlock block(kBlock);
    for (int b = 0; b < kBlocks; ++b) {
      // The program takes effect by the end of the first block on every path; the
      // echo follows before the second.
      if (b == 1) {
        if (echo) {
          for (ParamID id = 0; id < kParamCount; ++id) {
            echoQueue->Add(id, 0, static_cast<float>(ec->vtbl->getParamNormalized(ec, id)));
          }
          EchoThroughController(target);
        }
        r.savedAfterEcho = GetState(target);
      }
      for (int32_t k = 0; k < kBlock; ++k) {
        float t = static_cast<float>(b * kBlock + k);
        block.Input(0)[static_cast<size_t>(k)] = std::sin(0.031f * t);
        block.Input(1)[static_cast<size_t>(k)] = 0.5f * std::cos(0.017f * t);
      }
      Vst3IParameterChanges* in = nullptr;
      if (b == 0 && how == How::queue) in = programChange->Changes();
      if (b == 1 && echo) in = echoQueue->Changes();
      block.SetParameterChanges(in);
      EXPECT_EQ(ap->vtbl->process(ap, block.Data(kBlock)), kVst3ResultOk);
      for (int side = 0; side < 2; ++side) {
        r.samples.insert(r.samples.end(), block.Output(side).begin(), block.Output(side).end());
      }
    }
    EXPECT_EQ(ap->vtbl->setProcessing(ap, 0), kVst3ResultOk);
    EXPECT_DOUBLE_EQ(ec->vtbl->getParamNormalized(ec, 4), chosen);
    r.savedAfterRendering = GetState(target);
    return r;
  };

  const struct {
    const char* name;
    How how;
  } paths[] = {{"controller, processing off", How::controller},
               {"deferred to the audio thread", How::deferred},
               {"in the block's queue", How::queue}};
  for (int program = 0; program < 4; ++program) {
    for (const auto& path : paths) {
      SCOPED_TRACE(std::string(path.name) + ", program " + std::to_string(program));
      const Run plain = render(program, path.how, false);
      const Run echoed = render(program, path.how, true);
      EXPECT_EQ(echoed.savedAfterEcho, plain.savedAfterEcho);
      EXPECT_EQ(echoed.savedAfterRendering, plain.savedAfterRendering);
      ASSERT_EQ(echoed.samples.size(), plain.samples.size());
      EXPECT_EQ(std::memcmp(echoed.samples.data(), plain.samples.data(), plain.samples.size() * sizeof(float)), 0);
    }
  }
}

}  // namespace
}  // namespace marlin::testhost
