// The product without any VST3 code: this program links the framework, the engines and
// the pitch shifter only, runs the processor through the framework's Driver, and must
// get exactly what the built VST3 module gives a host for the same input, automation,
// program changes and state.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "host/host.hpp"
#include "pkg/framework/plugin/product.hpp"
#include "pkg/framework/plugin/driver.hpp"
#include "plugins/pitch/quiverline/processor.hpp"
#include "plugins/pitch/quiverline/product.hpp"

namespace {

namespace fw = marlin::framework;
namespace th = marlin::testhost;

constexpr double kRate = 44100;
constexpr int32_t kBlock = 512;

// A change at a sample of the whole render, normalized.
struct Point {
  int64_t sample;
  uint32_t id;
  double value;
};

using Stereo = std::array<std::vector<float>, 2>;

// A chord of two partials under a little deterministic noise, a different mix per side.
Stereo input(int64_t frames, uint32_t seed) {
  Stereo in;
  uint32_t x = seed;
  for (int64_t i = 0; i < frames; ++i) {
    x = x * 1664525u + 1013904223u;
    const double noise = (static_cast<double>(x >> 8) / 16777216.0 - 0.5) * 0.05;
    const double t = static_cast<double>(i) / kRate;
    in[0].push_back(static_cast<float>(0.5 * std::sin(2 * M_PI * 220 * t) + noise));
    in[1].push_back(static_cast<float>(0.4 * std::sin(2 * M_PI * 331 * t) + 0.2 * std::sin(2 * M_PI * 97 * t) - noise));
  }
  return in;
}

// The VST3 module through the dlopen host, as a host runs it.
class ModuleRun {
 public:
  ModuleRun() : module_(QUIVERLINE_BUNDLE), factory_(module_) {
    auto cid = factory_.FindClass("Quiverline");
    EXPECT_TRUE(cid);
    if (cid) inst_ = th::CreateInstance(factory_, *cid);
    EXPECT_TRUE(inst_);
  }
  ~ModuleRun() {
    if (!inst_) return;
    inst_.processor->vtbl->setProcessing(inst_.processor.get(), 0);
    inst_.component->vtbl->setActive(inst_.component.get(), 0);
    inst_.component->vtbl->terminate(inst_.component.get());
  }

  bool initialize() {
    Vst3IComponent* c = inst_.component.get();
    return c->vtbl->initialize(c, nullptr) == kVst3ResultOk;
  }

  // Set up and processing, after initialize.
  bool process() {
    Vst3IComponent* c = inst_.component.get();
    Vst3IAudioProcessor* ap = inst_.processor.get();
    Vst3ProcessSetup setup = th::MakeProcessSetup(kRate, kBlock, kVst3Realtime);
    return ap->vtbl->setupProcessing(ap, &setup) == kVst3ResultOk && c->vtbl->setActive(c, 1) == kVst3ResultOk &&
           ap->vtbl->setProcessing(ap, 1) == kVst3ResultOk;
  }

  bool start(const std::vector<uint8_t>* state) {
    if (!initialize()) return false;
    if (state) {
      auto stream = th::MakeHost<th::HostStream>(*state);
      if (inst_.component->vtbl->setState(inst_.component.get(), stream->Stream()) != kVst3ResultOk) return false;
    }
    return process();
  }

  Stereo render(const Stereo& in, const std::vector<Point>& points) {
    Stereo out;
    th::StereoBlock buffers(kBlock);
    auto changes = th::MakeHost<th::HostParameterChanges>();
    buffers.SetParameterChanges(changes->Changes());
    const auto frames = static_cast<int64_t>(in[0].size());
    for (int64_t start = 0; start < frames; start += kBlock) {
      const int64_t n = std::min<int64_t>(kBlock, frames - start);
      for (int side = 0; side < 2; ++side) {
        std::copy_n(in[side].begin() + start, n, buffers.Input(side).begin());
      }
      changes->Clear();
      for (const auto& p : points) {
        if (p.sample >= start && p.sample < start + n) changes->Add(p.id, static_cast<int32_t>(p.sample - start), p.value);
      }
      Vst3ProcessData* data = buffers.Data(static_cast<int32_t>(n));
      EXPECT_EQ(inst_.processor->vtbl->process(inst_.processor.get(), data), kVst3ResultOk);
      for (int side = 0; side < 2; ++side) {
        auto o = buffers.Output(side);
        out[side].insert(out[side].end(), o.begin(), o.begin() + n);
      }
    }
    return out;
  }

  // The host's own controls: setParamNormalized outside processing.
  int32_t set(uint32_t id, double value) {
    return inst_.controller->vtbl->setParamNormalized(inst_.controller.get(), id, value);
  }

  std::vector<uint8_t> state() {
    auto stream = th::MakeHost<th::HostStream>();
    EXPECT_EQ(inst_.component->vtbl->getState(inst_.component.get(), stream->Stream()), kVst3ResultOk);
    return stream->Bytes();
  }

 private:
  th::Module module_;
  th::Factory factory_;
  th::Instance inst_;
};

// The same through the framework alone.
class ProductRun {
 public:
  ProductRun() {
    fw::plugin::Product product = quiverline::NewProduct();
    EXPECT_EQ(product.Classes.size(), 1u);
    auto made = fw::plugin::Driver::New(product.Classes.at(0)->CreateProcessor());
    EXPECT_FALSE(made.err) << made.err.Message();
    driver_ = std::move(made.value);
    // A state may be loaded before the host names its rate, as adapters do.
    EXPECT_FALSE(driver_->Initialize(fw::plugin::kProvisionalSampleRate, fw::plugin::kDefaultMaxBlockSize));
  }

  bool start(const std::vector<uint8_t>* state, int32_t maxBlock = kBlock) {
    if (state) {
      if (auto err = driver_->LoadState(*state)) {
        ADD_FAILURE() << err.Message();
        return false;
      }
    }
    return !driver_->Setup(kRate, maxBlock) && !driver_->SetActive(true);
  }

  // The changes reach the driver in the order the host's queues give them: by
  // parameter in order of first appearance, each parameter's in time order.
  Stereo render(const Stereo& in, const std::vector<Point>& points, int64_t block = kBlock) {
    Stereo out;
    std::array<std::vector<float>, 2> io;
    for (auto& ch : io) ch.resize(static_cast<size_t>(block));
    std::vector<uint32_t> ids;
    for (const auto& p : points) {
      if (std::find(ids.begin(), ids.end(), p.id) == ids.end()) ids.push_back(p.id);
    }
    std::vector<fw::process::ParameterChange> changes;
    const auto frames = static_cast<int64_t>(in[0].size());
    for (int64_t start = 0; start < frames; start += block) {
      const int64_t n = std::min<int64_t>(block, frames - start);
      for (int side = 0; side < 2; ++side) std::copy_n(in[side].begin() + start, n, io[side].begin());
      changes.clear();
      for (uint32_t id : ids) {
        for (const auto& p : points) {
          if (p.id == id && p.sample >= start && p.sample < start + n) {
            changes.push_back({p.id, p.value, static_cast<int32_t>(p.sample - start)});
          }
        }
      }
      // In place, as hosts often run plug-ins.
      float* channels[2] = {io[0].data(), io[1].data()};
      const std::span<float* const> bus[] = {channels};
      driver_->Process({bus, bus, static_cast<int32_t>(n)}, changes);
      for (int side = 0; side < 2; ++side) out[side].insert(out[side].end(), io[side].begin(), io[side].begin() + n);
    }
    return out;
  }

  fw::plugin::Driver& driver() { return *driver_; }

 private:
  std::unique_ptr<fw::plugin::Driver> driver_;
};

void expectSameBits(const Stereo& product, const Stereo& module) {
  for (int side = 0; side < 2; ++side) {
    ASSERT_EQ(product[side].size(), module[side].size());
    for (size_t i = 0; i < module[side].size(); ++i) {
      ASSERT_EQ(std::bit_cast<uint32_t>(product[side][i]), std::bit_cast<uint32_t>(module[side][i]))
          << "side " << side << ", sample " << i << ": " << product[side][i] << " against " << module[side][i];
    }
  }
}

// The largest difference between output and input: the render must really have
// transformed the audio for the comparison to mean anything.
double changeFrom(const Stereo& out, const Stereo& in) {
  double most = 0;
  for (int side = 0; side < 2; ++side) {
    for (size_t i = 0; i < in[side].size(); ++i) most = std::max(most, std::fabs(double(out[side][i]) - in[side][i]));
  }
  return most;
}

TEST(Layering, TheProductAloneRendersAndSavesWhatTheModuleDoes) {
  using namespace quiverline;
  ModuleRun module;
  ProductRun product;
  ASSERT_TRUE(module.start(nullptr));
  ASSERT_TRUE(product.start(nullptr));
  const auto* programParam = product.driver().Programs()->Parameter();
  const double softFlange = programParam->Normalize(1);
  const double hardFlange = programParam->Normalize(2);

  // The first second plays the fresh instance's startup sound until automation takes
  // over; programs come mid-block, one sharing its offset with a Semitones change
  // that must apply after it, another exactly on a block boundary.
  const std::vector<Point> points = {
      {300, kMix, 0.25},          {700, kGranularity, 0.05}, {1024, kSemitones, 0.8},
      {1300, kStages, 0.5},       {2100, kProgram, hardFlange}, {2100, kSemitones, 0.2},
      {2600, kGranularity, 0.3},  {3001, kSemitones, 0.45},  {3584, kProgram, softFlange},
      {4000, kMix, 1.0},          {4700, kStages, 0.9},      {5300, kGranularity, 0.012},
      {5301, kSemitones, 0.05},   {5900, kProgram, hardFlange},
  };
  const Stereo in = input(6000, 12345);
  const Stereo want = module.render(in, points);
  const Stereo got = product.render(in, points);
  expectSameBits(got, want);
  EXPECT_GT(changeFrom(want, in), 0.1);

  const std::vector<uint8_t> saved = module.state();
  auto own = product.driver().SaveState();
  ASSERT_FALSE(own.err) << own.err.Message();
  EXPECT_EQ(own.value, saved);
}

TEST(Layering, ALoadedStateContinuesAsInTheModule) {
  using namespace quiverline;
  // A state from a render that left programs and automation behind.
  ModuleRun source;
  ASSERT_TRUE(source.start(nullptr));
  const Stereo warmup = input(1500, 7);
  source.render(warmup, {{10, kProgram, 1.0}, {400, kGranularity, 0.2}, {900, kMix, 0.6}});
  const std::vector<uint8_t> saved = source.state();

  ModuleRun module;
  ProductRun product;
  ASSERT_TRUE(module.start(&saved));
  ASSERT_TRUE(product.start(&saved));
  // The Mix change echoes the restored value (no edit); Semitones is a real one.
  const std::vector<Point> points = {{0, kMix, 0.6}, {800, kSemitones, 0.3}, {1700, kStages, 0.1}};
  const Stereo in = input(3000, 99);
  expectSameBits(product.render(in, points), module.render(in, points));

  auto own = product.driver().SaveState();
  ASSERT_FALSE(own.err);
  EXPECT_EQ(own.value, module.state());
}

TEST(Layering, ControllerEditsActAsInTheModule) {
  using namespace quiverline;
  ModuleRun module;
  ProductRun product;
  // Edits before processing starts: a program, then values on top of it; a value that
  // is not finite changes nothing, an unknown parameter is refused by both.
  const std::vector<std::pair<uint32_t, double>> edits = {
      {kProgram, 1.0}, {kSemitones, 0.9}, {kGranularity, 0.4}, {kMix, 0.1}, {kStages, NAN}, {kStages, 1.5},
      {kProgram, 1.0}, {77, 0.5},
  };
  ASSERT_TRUE(module.initialize());
  for (const auto& [id, value] : edits) {
    SCOPED_TRACE(::testing::Message() << id << " " << value);
    const bool moduleOK = module.set(id, value) == kVst3ResultOk;
    EXPECT_EQ(!product.driver().SetFromController(id, value), moduleOK);
  }
  ASSERT_TRUE(module.process());
  ASSERT_TRUE(product.start(nullptr));
  const Stereo in = input(2500, 3);
  expectSameBits(product.render(in, {{1200, kSemitones, 0.1}}), module.render(in, {{1200, kSemitones, 0.1}}));
  auto own = product.driver().SaveState();
  ASSERT_FALSE(own.err);
  EXPECT_EQ(own.value, module.state());
}

// A host may hand over more samples than it announced: the driver renders them in
// pieces of the announced length, each change in the piece its offset falls in, and
// the result is what blocks of that length would have given.
TEST(Layering, ABlockLongerThanAnnouncedRendersInPieces) {
  using namespace quiverline;
  ModuleRun module;
  ProductRun product;
  ASSERT_TRUE(module.start(nullptr));
  ASSERT_TRUE(product.start(nullptr, 300));
  const auto* programParam = product.driver().Programs()->Parameter();
  // Blocks of 1000 samples: pieces of 300, 300, 300 and 100, changes in every piece,
  // on a piece boundary (1300) and on the last sample of a block (1999).
  const std::vector<Point> points = {
      {0, kSemitones, 0.8},   {250, kGranularity, 0.05}, {640, kStages, 0.7},
      {999, kSemitones, 0.3}, {1300, kProgram, programParam->Normalize(2)}, {1300, kSemitones, 0.6},
      {1999, kMix, 0.5},      {2650, kGranularity, 0.2},
  };
  const Stereo in = input(3000, 4242);
  const Stereo want = module.render(in, points);
  expectSameBits(product.render(in, points, 1000), want);
  EXPECT_GT(changeFrom(want, in), 0.1);
}

}  // namespace
