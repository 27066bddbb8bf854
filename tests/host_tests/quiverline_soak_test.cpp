// Everything a host does to one instance at once, for a fixed number of rounds: the
// audio thread processes blocks with automation and program changes in them while
// other threads edit parameters from the controller side, select factory programs,
// save and reload the state, and tick the editor attached to a window on an X server
// (the test runs under xvfb-run). The audio thread takes the programs' output
// changes; the host hears of programs only from the other threads. Run under ThreadSanitizer (label tsan) it must
// report nothing; in any build every call must answer as it should and every saved
// state must load back.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "editor/xserver.hpp"
#include "host/host.hpp"

namespace marlin::testhost {
namespace {

constexpr int32_t kBlock = 256;
constexpr int kBlocks = 6000;
constexpr int kEdits = 24000;
constexpr int kProgramChanges = 2400;
constexpr int kStateRounds = 1200;
constexpr int kEditorTicks = 600;

// A small deterministic generator per thread, so the run is the same every time.
struct sequence {
  uint32_t s;
  double next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<double>(s >> 8) / 16777216.0;
  }
};

// Holds every thread until all are ready, so their work overlaps.
class startLine {
 public:
  explicit startLine(int n) : waiting_(n) {}
  void arrive() {
    waiting_.fetch_sub(1);
    while (waiting_.load() > 0) std::this_thread::yield();
  }

 private:
  std::atomic<int> waiting_;
};

TEST(QuiverlineSoak, ProcessingEditsProgramsAndStatesAtOnce) {
  Module module{QUIVERLINE_BUNDLE};
  Factory factory{module};
  auto cid = factory.FindClass("Quiverline");
  ASSERT_TRUE(cid);
  Instance inst = CreateInstance(factory, *cid);
  Instance spare = CreateInstance(factory, *cid);
  ASSERT_TRUE(inst);
  ASSERT_TRUE(spare);
  Vst3IComponent* c = inst.component.get();
  Vst3IAudioProcessor* ap = inst.processor.get();
  Vst3IEditController* ec = inst.controller.get();
  ASSERT_EQ(c->vtbl->initialize(c, nullptr), kVst3ResultOk);
  ASSERT_EQ(spare.component->vtbl->initialize(spare.component.get(), nullptr), kVst3ResultOk);
  Vst3ProcessSetup setup = MakeProcessSetup(48000, kBlock);
  ASSERT_EQ(ap->vtbl->setupProcessing(ap, &setup), kVst3ResultOk);
  ASSERT_EQ(c->vtbl->setActive(c, 1), kVst3ResultOk);
  ASSERT_EQ(ap->vtbl->setProcessing(ap, 1), kVst3ResultOk);

  std::atomic<int> processFailures{0}, editFailures{0}, programFailures{0}, saveFailures{0}, loadFailures{0};
  std::atomic<int> nonFinite{0};
  std::atomic<int> editorFailures{0};
  quiverline::testing::XServer x;
  const xcb_window_t parent = x.createParent(800, 600);
  startLine start(5);

  auto handler = MakeHost<HostComponentHandler>();
  ASSERT_EQ(ec->vtbl->setComponentHandler(ec, handler->Handler()), kVst3ResultOk);
  std::atomic<std::thread::id> audioThread{};
  std::atomic<int> restartsFromAudio{0};
  handler->SetRestartHook([&](int32_t) {
    if (std::this_thread::get_id() == audioThread.load()) ++restartsFromAudio;
  });
  std::atomic<int> reportedPrograms{0};

  std::thread audio([&] {
    audioThread = std::this_thread::get_id();
    StereoBlock block(kBlock);
    auto changes = MakeHost<HostParameterChanges>();
    auto output = MakeHost<HostParameterChanges>();
    sequence rnd{1};
    start.arrive();
    for (int b = 0; b < kBlocks; ++b) {
      for (int32_t k = 0; k < kBlock; ++k) {
        float t = static_cast<float>(b * kBlock + k);
        block.Input(0)[static_cast<size_t>(k)] = std::sin(0.05f * t);
        block.Input(1)[static_cast<size_t>(k)] = std::sin(0.07f * t);
      }
      changes->Clear();
      if (b % 3 == 0) {
        changes->Add(static_cast<ParamID>(b % 4), static_cast<int32_t>(rnd.next() * kBlock), rnd.next());
        changes->Add(1, static_cast<int32_t>(rnd.next() * kBlock), rnd.next());
      }
      if (b % 50 == 0) changes->Add(4, static_cast<int32_t>(rnd.next() * kBlock), (b / 50 % 4) / 3.0);
      output->Clear();
      block.SetParameterChanges(changes->Changes(), output->Changes());
      if (ap->vtbl->process(ap, block.Data(kBlock)) != kVst3ResultOk) processFailures++;
      if (output->Find(4)) reportedPrograms++;
      for (int side = 0; side < 2; ++side) {
        for (float v : block.Output(side)) {
          if (!std::isfinite(v)) nonFinite++;
        }
      }
    }
  });

  std::thread editor([&] {
    sequence rnd{2};
    start.arrive();
    for (int i = 0; i < kEdits; ++i) {
      if (ec->vtbl->setParamNormalized(ec, static_cast<ParamID>(i % 4), rnd.next()) != kVst3ResultOk) editFailures++;
      (void)ec->vtbl->getParamNormalized(ec, static_cast<ParamID>((i + 1) % 5));
    }
  });

  std::thread programs([&] {
    start.arrive();
    for (int i = 0; i < kProgramChanges; ++i) {
      if (ec->vtbl->setParamNormalized(ec, 4, (i % 4) / 3.0) != kVst3ResultOk) programFailures++;
    }
  });

  std::thread states([&] {
    Vst3IComponent* sc = spare.component.get();
    start.arrive();
    for (int i = 0; i < kStateRounds; ++i) {
      auto saved = MakeHost<HostStream>();
      if (c->vtbl->getState(c, saved->Stream()) != kVst3ResultOk || saved->Bytes().size() != 259) {
        saveFailures++;
        continue;
      }
      // Every saved state loads back: into another instance, and into this one
      // while it keeps processing.
      auto intoSpare = MakeHost<HostStream>(saved->Bytes());
      if (sc->vtbl->setState(sc, intoSpare->Stream()) != kVst3ResultOk) loadFailures++;
      auto back = MakeHost<HostStream>(saved->Bytes());
      if (c->vtbl->setState(c, back->Stream()) != kVst3ResultOk) loadFailures++;
    }
  });

  // The host's UI thread: the editor embedded in the host's window, ticked by the
  // host's run loop while everything else goes on.
  std::thread ui([&] {
    auto frame = MakeHost<HostPlugFrame>();
    auto view = Ref<Vst3IPlugView>::Adopt(ec->vtbl->createView(ec, "editor"));
    start.arrive();
    if (!view || view->vtbl->setFrame(view.get(), frame->Frame()) != kVst3ResultOk ||
        view->vtbl->attached(view.get(), reinterpret_cast<void*>(uintptr_t{parent}), "X11EmbedWindowID") !=
            kVst3ResultOk) {
      editorFailures++;
      return;
    }
    for (int i = 0; i < kEditorTicks; ++i) frame->FireTimers();
    if (view->vtbl->removed(view.get()) != kVst3ResultOk) editorFailures++;
    view->vtbl->setFrame(view.get(), nullptr);
  });

  audio.join();
  editor.join();
  programs.join();
  states.join();
  ui.join();
  x.destroy(parent);
  ASSERT_EQ(ap->vtbl->setProcessing(ap, 0), kVst3ResultOk);
  ASSERT_EQ(c->vtbl->setActive(c, 0), kVst3ResultOk);

  EXPECT_EQ(processFailures.load(), 0);
  EXPECT_EQ(editFailures.load(), 0);
  EXPECT_EQ(programFailures.load(), 0);
  EXPECT_EQ(saveFailures.load(), 0);
  EXPECT_EQ(loadFailures.load(), 0);
  EXPECT_EQ(nonFinite.load(), 0);
  EXPECT_EQ(editorFailures.load(), 0);
  // The audio thread applied programs and reported them, and never called the host.
  EXPECT_GT(reportedPrograms.load(), 0);
  EXPECT_EQ(restartsFromAudio.load(), 0);
  ASSERT_EQ(ec->vtbl->setComponentHandler(ec, nullptr), kVst3ResultOk);

  // Once everything is quiet, the instance's state still round-trips exactly.
  auto last = MakeHost<HostStream>();
  ASSERT_EQ(c->vtbl->getState(c, last->Stream()), kVst3ResultOk);
  auto reload = MakeHost<HostStream>(last->Bytes());
  ASSERT_EQ(spare.component->vtbl->setState(spare.component.get(), reload->Stream()), kVst3ResultOk);
  auto again = MakeHost<HostStream>();
  ASSERT_EQ(spare.component->vtbl->getState(spare.component.get(), again->Stream()), kVst3ResultOk);
  EXPECT_EQ(again->Bytes(), last->Bytes());
}

}  // namespace
}  // namespace marlin::testhost
