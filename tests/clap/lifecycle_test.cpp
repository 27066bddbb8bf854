// The instance's lifecycle as a careless host drives it: calls in the wrong state or
// on the wrong thread are refused, said in the host's log and change nothing; a host
// that destroys a running instance or re-initialises the library gets no crash.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "tests/clap/instance.hpp"

namespace quiverline_clap_tests {
namespace {

size_t misbehaving(const th::Host& host) {
  size_t n = 0;
  for (const auto& call : host.CallsOf("log")) n += call.flags == CLAP_LOG_HOST_MISBEHAVING;
  return n;
}

TEST(ClapLifecycle, CallsInTheWrongStateAreRefused) {
  ClapInstance c;
  const clap_plugin_t* p = c.plugin->Raw();
  th::StereoBuffers buffers(64);
  // Processing before activation, and a block before start_processing.
  bool started = true;
  c.plugin->OnAudioThread([&] { started = p->start_processing(p); });
  EXPECT_FALSE(started);
  ASSERT_TRUE(c.plugin->Activate(48000, 1, 64));
  EXPECT_EQ(c.plugin->Process(*buffers.Block(64)), CLAP_PROCESS_ERROR);
  // activate twice.
  EXPECT_FALSE(p->activate(p, 48000, 1, 64));
  ASSERT_TRUE(c.plugin->StartProcessing());
  c.plugin->OnAudioThread([&] { started = p->start_processing(p); });
  EXPECT_FALSE(started);
  EXPECT_EQ(c.plugin->Process(*buffers.Block(64)), CLAP_PROCESS_CONTINUE);
  // A block longer than the host announced.
  th::StereoBuffers longer(65);
  EXPECT_EQ(c.plugin->Process(*longer.Block(65)), CLAP_PROCESS_ERROR);
  EXPECT_EQ(c.plugin->Process(*buffers.Block(0)), CLAP_PROCESS_CONTINUE);
  c.plugin->StopProcessing();
  EXPECT_EQ(c.plugin->Process(*buffers.Block(64)), CLAP_PROCESS_ERROR);
  c.plugin->Deactivate();
  // deactivate again, and init again.
  c.host.ClearLog();
  p->deactivate(p);
  EXPECT_FALSE(p->init(p));
  EXPECT_EQ(misbehaving(c.host), 2u);
}

TEST(ClapLifecycle, ActivationRefusesWhatNoHostMayAsk) {
  struct ask {
    double rate;
    uint32_t min, max;
  };
  for (const ask& a : {ask{0, 1, 64}, ask{-48000, 1, 64}, ask{NAN, 1, 64}, ask{INFINITY, 1, 64}, ask{48000, 1, 0},
                       ask{48000, 65, 64}, ask{48000, 1, 0x80000000u}}) {
    SCOPED_TRACE(testing::Message() << a.rate << " " << a.min << " " << a.max);
    ClapInstance c;
    EXPECT_FALSE(c.plugin->Activate(a.rate, a.min, a.max));
    EXPECT_EQ(misbehaving(c.host), 1u);
    // Refused, it is still ready to be activated properly.
    EXPECT_TRUE(c.plugin->Activate(44100, 1, 512));
  }
  // A host may announce the longest blocks there are; the instance does not reserve
  // memory for them all the same, and renders what it gets.
  ClapInstance c;
  ASSERT_TRUE(c.plugin->Activate(48000, 1, 0x7FFFFFFFu));
  ASSERT_TRUE(c.plugin->StartProcessing());
  th::StereoBuffers buffers(70000);
  for (uint32_t i = 0; i < 70000; ++i) buffers.Input(0)[i] = buffers.Input(1)[i] = 0.25f;
  EXPECT_EQ(c.plugin->Process(*buffers.Block(70000)), CLAP_PROCESS_CONTINUE);
  EXPECT_NE(buffers.Output(0)[69999], 0.0f);
}

TEST(ClapLifecycle, CallsOnTheWrongThreadAreRefused) {
  ClapInstance c;
  const clap_plugin_t* p = c.plugin->Raw();
  // Main-thread calls from the audio thread.
  bool activated = true;
  uint32_t count = 99;
  c.plugin->OnAudioThread([&] {
    activated = p->activate(p, 48000, 1, 64);
    count = c.plugin->Params()->count(p);
  });
  EXPECT_FALSE(activated);
  EXPECT_EQ(count, 0u);
  // Audio-thread calls from the main thread.
  ASSERT_TRUE(c.plugin->Activate(48000, 1, 64));
  EXPECT_FALSE(p->start_processing(p));
  ASSERT_TRUE(c.plugin->StartProcessing());
  th::StereoBuffers buffers(64);
  EXPECT_EQ(p->process(p, buffers.Block(64)), CLAP_PROCESS_ERROR);
  EXPECT_EQ(misbehaving(c.host), 4u);
  // Without thread-check the host is trusted.
  th::HostOffers trusting;
  trusting.threadCheck = false;
  ClapInstance t(trusting);
  EXPECT_TRUE(t.plugin->Activate(48000, 1, 64));
  EXPECT_TRUE(t.plugin->Raw()->start_processing(t.plugin->Raw()));
  EXPECT_EQ(t.plugin->Raw()->process(t.plugin->Raw(), buffers.Block(64)), CLAP_PROCESS_CONTINUE);
  t.plugin->Raw()->stop_processing(t.plugin->Raw());
}

TEST(ClapLifecycle, ADestroyedRunningInstanceGoesQuietly) {
  for (int stage = 0; stage < 3; ++stage) {
    SCOPED_TRACE(stage);
    ClapInstance c;
    if (stage >= 1) {
      ASSERT_TRUE(c.plugin->Activate(48000, 1, 64));
    }
    if (stage >= 2) {
      ASSERT_TRUE(c.plugin->StartProcessing());
    }
    c.plugin->Destroy();
    EXPECT_TRUE(c.plugin->Destroyed());
  }
  // An instance created and destroyed without init.
  th::Library lib(QUIVERLINE_CLAP_BUNDLE);
  ASSERT_TRUE(lib.Init());
  th::Host host;
  auto p = th::Plugin::Create(lib.Factory(), host, kPluginID);
  ASSERT_TRUE(p);
  p->Destroy();
}

TEST(ClapLifecycle, TheEntrySurvivesUnpairedCalls) {
  th::Library lib(QUIVERLINE_CLAP_BUNDLE);
  const clap_plugin_entry_t* entry = lib.Entry();
  entry->deinit();
  ASSERT_TRUE(lib.Init());
  ASSERT_TRUE(lib.Init());
  entry->deinit();
  EXPECT_NE(lib.Factory(), nullptr);
  EXPECT_EQ(entry->get_factory(nullptr), nullptr);
  const clap_plugin_factory_t* f = lib.Factory();
  EXPECT_EQ(f->get_plugin_descriptor(f, 1), nullptr);
  th::Host host;
  EXPECT_EQ(f->create_plugin(f, nullptr, kPluginID), nullptr);
  EXPECT_EQ(f->create_plugin(f, host.Raw(), nullptr), nullptr);
}

}  // namespace
}  // namespace quiverline_clap_tests
