// Quiverline.clap as a CLAP host sees it: what it describes, its ports and
// parameters, the events it takes and sends, its programs and its state.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/clap/instance.hpp"

namespace quiverline_clap_tests {
namespace {

constexpr uint32_t kBlock = 256;

// A deterministic stereo signal with some movement in it.
void fillInput(th::StereoBuffers& buffers, uint32_t frames, uint32_t& phase) {
  for (uint32_t i = 0; i < frames; ++i, ++phase) {
    buffers.Input(0)[i] = static_cast<float>(0.5 * std::sin(0.031 * phase));
    buffers.Input(1)[i] = static_cast<float>(0.4 * std::sin(0.017 * phase + 1.0));
  }
}

// Renders blocks of kBlock frames; events(block) gives each block's input events.
template <typename Events>
std::vector<float> render(ClapInstance& c, int blocks, Events&& events) {
  th::StereoBuffers buffers(kBlock);
  EXPECT_TRUE(c.plugin->Start(48000, kBlock));
  std::vector<float> out;
  uint32_t phase = 0;
  for (int b = 0; b < blocks; ++b) {
    fillInput(buffers, kBlock, phase);
    th::InputEvents in;
    events(b, in);
    EXPECT_EQ(c.plugin->Process(*buffers.Block(kBlock, in.List())), CLAP_PROCESS_CONTINUE);
    for (int ch = 0; ch < 2; ++ch) out.insert(out.end(), buffers.Output(ch).begin(), buffers.Output(ch).end());
  }
  return out;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(ClapPlugin, DescribesItselfAsOneStereoPitchShifter) {
  th::Library lib(QUIVERLINE_CLAP_BUNDLE);
  ASSERT_TRUE(lib.Init());
  const auto descriptors = lib.Descriptors();
  ASSERT_EQ(descriptors.size(), 1u);
  const th::Descriptor& d = descriptors[0];
  EXPECT_EQ(d.id, kPluginID);
  EXPECT_EQ(d.name, "Quiverline");
  EXPECT_EQ(d.vendor, "Hollowmere");
  EXPECT_EQ(d.version, "1.0.0");
  EXPECT_EQ(d.features, (std::vector<std::string>{"audio-effect", "pitch-shifter", "stereo"}));
  EXPECT_TRUE(clap_version_is_compatible(d.clapVersion));
  EXPECT_EQ(lib.GetFactory("clap.no-such-factory"), nullptr);

  th::Host host;
  EXPECT_EQ(th::Plugin::Create(lib.Factory(), host, "com.hollowmere.other"), nullptr);
}

TEST(ClapPlugin, HasOneMainStereoPortEachWayAsAnInPlacePair) {
  ClapInstance c;
  const auto* ports = c.plugin->AudioPorts();
  ASSERT_NE(ports, nullptr);
  for (bool input : {true, false}) {
    SCOPED_TRACE(input ? "input" : "output");
    EXPECT_EQ(ports->count(c.plugin->Raw(), input), 1u);
    clap_audio_port_info_t info{};
    ASSERT_TRUE(ports->get(c.plugin->Raw(), 0, input, &info));
    EXPECT_EQ(info.channel_count, 2u);
    EXPECT_EQ(info.flags, static_cast<uint32_t>(CLAP_AUDIO_PORT_IS_MAIN));  // 32-bit only
    EXPECT_STREQ(info.port_type, CLAP_PORT_STEREO);
    EXPECT_EQ(info.in_place_pair, info.id);
    EXPECT_FALSE(ports->get(c.plugin->Raw(), 1, input, &info));
  }
  const auto* latency = c.plugin->Latency();
  ASSERT_NE(latency, nullptr);
  ASSERT_TRUE(c.plugin->Activate());
  EXPECT_EQ(latency->get(c.plugin->Raw()), 0u);
  const auto* render = c.plugin->Render();
  ASSERT_NE(render, nullptr);
  EXPECT_FALSE(render->has_hard_realtime_requirement(c.plugin->Raw()));
  EXPECT_TRUE(render->set(c.plugin->Raw(), CLAP_RENDER_OFFLINE));
  EXPECT_TRUE(render->set(c.plugin->Raw(), CLAP_RENDER_REALTIME));
}

TEST(ClapPlugin, ListsTheFiveParametersInPlainUnits) {
  struct expected {
    clap_id id;
    const char* name;
    double min, max, def;
    uint32_t flags;
  };
  const uint32_t automatable = CLAP_PARAM_IS_AUTOMATABLE;
  const expected table[] = {
      {kSemitones, "Semitones", -12, 12, 2, automatable},
      {kGranularity, "Granularity", 1, 1000, 1, automatable},
      {kStages, "Stages", 2, 16, 5, automatable | CLAP_PARAM_IS_STEPPED},
      {kMix, "Mix", 0, 100, 50, automatable},
      {kProgram, "Program", 0, 3, 0, automatable | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM},
  };
  ClapInstance c;
  const auto* params = c.plugin->Params();
  ASSERT_NE(params, nullptr);
  ASSERT_EQ(params->count(c.plugin->Raw()), std::size(table));
  for (uint32_t i = 0; i < std::size(table); ++i) {
    SCOPED_TRACE(table[i].name);
    clap_param_info_t info{};
    ASSERT_TRUE(params->get_info(c.plugin->Raw(), i, &info));
    EXPECT_EQ(info.id, table[i].id);
    EXPECT_STREQ(info.name, table[i].name);
    EXPECT_EQ(info.min_value, table[i].min);
    EXPECT_EQ(info.max_value, table[i].max);
    EXPECT_EQ(info.default_value, table[i].def);
    EXPECT_EQ(info.flags, table[i].flags);
    EXPECT_EQ(c.Value(info.id), table[i].def);
  }
  clap_param_info_t info{};
  EXPECT_FALSE(params->get_info(c.plugin->Raw(), static_cast<uint32_t>(std::size(table)), &info));
  EXPECT_TRUE(std::isnan(c.Value(99)));
}

TEST(ClapPlugin, TextsAndValuesConvertBothWays) {
  ClapInstance c;
  const auto* params = c.plugin->Params();
  // text_to_value gives the very number the text names, not one rounded through the
  // normalized range: a host's automation then reaches the processor as the VST3
  // host's does.
  EXPECT_EQ(c.Parse(kSemitones, "7"), 7.0);
  EXPECT_EQ(c.Parse(kSemitones, "-4.3"), -4.3);
  EXPECT_EQ(c.Parse(kGranularity, "40"), 40.0);
  EXPECT_EQ(c.Parse(kGranularity, "40 ms"), 40.0);
  EXPECT_EQ(c.Parse(kSemitones, "99"), 12.0);  // clamped into the range
  EXPECT_EQ(c.Parse(kProgram, "Hard Flange"), 2.0);
  for (const char* bad : {"", "seven", "7 semis", "nan"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(std::isnan(c.Parse(kSemitones, bad)));
  }
  EXPECT_TRUE(std::isnan(c.Parse(42, "1")));
  EXPECT_FALSE(params->text_to_value(c.plugin->Raw(), kSemitones, nullptr, nullptr));

  char text[64];
  ASSERT_TRUE(params->value_to_text(c.plugin->Raw(), kProgram, 3, text, sizeof text));
  EXPECT_STREQ(text, "WishyWoshy");
  ASSERT_TRUE(params->value_to_text(c.plugin->Raw(), kMix, 25, text, sizeof text));
  EXPECT_STREQ(text, "25.00 %");
  EXPECT_EQ(c.Parse(kMix, text), 25.0);
  // A short buffer gets a terminated prefix; none at all is refused.
  ASSERT_TRUE(params->value_to_text(c.plugin->Raw(), kProgram, 1, text, 5));
  EXPECT_STREQ(text, "Soft");
  EXPECT_FALSE(params->value_to_text(c.plugin->Raw(), kProgram, 1, text, 0));
  EXPECT_FALSE(params->value_to_text(c.plugin->Raw(), 42, 1, text, sizeof text));
}

TEST(ClapPlugin, EventsApplyAtTheirSampleInWhateverOrderTheyArrive) {
  const std::vector<th::Event> moves = {th::ParamValue(17, kSemitones, -5), th::ParamValue(100, kGranularity, 80),
                                        th::ParamValue(100, kSemitones, 9), th::ParamValue(201, kStages, 12)};
  ClapInstance sorted, reversed, none, ignored;
  const auto a = render(sorted, 4, [&](int b, th::InputEvents& in) {
    if (b == 1)
      for (const auto& e : moves) in.Add(e);
  });
  const auto r = render(reversed, 4, [&](int b, th::InputEvents& in) {
    if (b == 1)
      for (auto it = moves.rbegin(); it != moves.rend(); ++it) in.Add(*it);
  });
  const auto quiet = render(none, 4, [](int, th::InputEvents&) {});
  // Events of other kinds, other spaces and unknown parameters change nothing.
  const auto other = render(ignored, 4, [&](int b, th::InputEvents& in) {
    if (b != 1) return;
    in.Add(th::ParamMod(10, kSemitones, 5));
    in.Add(th::NoteOn(20, 60, 1));
    th::Event foreign = th::ParamValue(30, kSemitones, 7);
    foreign.header.space_id = 77;
    in.Add(foreign);
    in.Add(th::ParamValue(40, 1234, 0.5));
    th::Event shortRecord = th::ParamValue(50, kSemitones, 7);
    shortRecord.header.size = sizeof(clap_event_header_t);
    in.Add(shortRecord);
  });
  EXPECT_FALSE(sameBits(a, quiet));
  // A careless host's list, last event first, plays as the sorted one.
  EXPECT_TRUE(sameBits(a, r));
  EXPECT_TRUE(sameBits(other, quiet));
  // Plain values come back through the normalized value the instance keeps, which
  // the program memory holds at single precision.
  EXPECT_FLOAT_EQ(sorted.Value(kSemitones), 9.0);
  EXPECT_FLOAT_EQ(sorted.Value(kGranularity), 80.0);
  EXPECT_EQ(sorted.Value(kStages), 12.0);
}

TEST(ClapPlugin, AnEventTakesEffectExactlyAtItsSample) {
  // One block with a change at sample 100 plays as two blocks cut there, the change
  // at the start of the second.
  auto play = [](std::initializer_list<uint32_t> cuts, uint32_t at) {
    ClapInstance c;
    th::StereoBuffers buffers(kBlock);
    EXPECT_TRUE(c.plugin->Start(48000, kBlock));
    std::vector<float> out;
    uint32_t phase = 0, done = 0;
    for (uint32_t frames : cuts) {
      fillInput(buffers, frames, phase);
      th::InputEvents in;
      if (at >= done && at < done + frames) in.Add(th::ParamValue(at - done, kSemitones, -7));
      EXPECT_EQ(c.plugin->Process(*buffers.Block(frames, in.List())), CLAP_PROCESS_CONTINUE);
      for (uint32_t i = 0; i < frames; ++i) {
        out.push_back(buffers.Output(0)[i]);
        out.push_back(buffers.Output(1)[i]);
      }
      done += frames;
    }
    return out;
  };
  const auto whole = play({kBlock, kBlock}, kBlock + 100);
  EXPECT_TRUE(sameBits(whole, play({kBlock, 100, kBlock - 100}, kBlock + 100)));
  EXPECT_FALSE(sameBits(whole, play({kBlock, kBlock}, kBlock + 101)));
}

// The program parameter and every value a program changed, as the host was told.
std::vector<th::Event> valueEvents(const th::OutputEvents& out) { return out.OfType(CLAP_EVENT_PARAM_VALUE); }

TEST(ClapPlugin, AProgramInABlockReportsEveryValueItChangedThere) {
  ClapInstance c;
  th::StereoBuffers buffers(kBlock);
  ASSERT_TRUE(c.plugin->Start(48000, kBlock));
  th::InputEvents in{th::ParamValue(60, kProgram, 2)};
  th::OutputEvents out;
  ASSERT_EQ(c.plugin->Process(*buffers.Block(kBlock, in.List(), out.List())), CLAP_PROCESS_CONTINUE);
  const auto values = valueEvents(out);
  ASSERT_FALSE(values.empty());
  EXPECT_TRUE(out.InTimeOrder());
  bool sawProgram = false;
  for (const th::Event& e : values) {
    SCOPED_TRACE(e.value.param_id);
    EXPECT_EQ(e.Time(), 60u);
    EXPECT_EQ(e.value.value, c.Value(e.value.param_id));
    sawProgram = sawProgram || e.value.param_id == kProgram;
  }
  EXPECT_TRUE(sawProgram);
  EXPECT_EQ(c.Value(kProgram), 2.0);
  EXPECT_EQ(c.Value(kStages), 4.0);  // "Hard Flange" has four stages
  // The host heard it in the block: no rescan follows.
  c.host.RunCallback();
  EXPECT_EQ(c.host.Count("params.rescan"), 0u);
}

TEST(ClapPlugin, AProgramFlushedWhileInactiveAsksForOneRescan) {
  ClapInstance c;
  th::InputEvents in{th::ParamValue(0, kProgram, 1)};
  th::OutputEvents out;
  c.plugin->Flush(in.List(), out.List());
  EXPECT_EQ(c.Value(kProgram), 1.0);
  EXPECT_EQ(c.Value(kStages), 2.0);  // "Soft Flange"
  const auto rescans = c.host.CallsOf("params.rescan");
  ASSERT_EQ(rescans.size(), 1u);
  EXPECT_EQ(rescans[0].flags, static_cast<uint32_t>(CLAP_PARAM_RESCAN_VALUES));
  EXPECT_TRUE(rescans[0].onMainThread);
  // The same program again changes nothing and asks for nothing.
  c.plugin->Flush(in.List(), out.List());
  EXPECT_EQ(c.host.Count("params.rescan"), 1u);
  // A plain value flushed while inactive is stored, and asks for no rescan.
  th::InputEvents pitch{th::ParamValue(0, kSemitones, 3)};
  c.plugin->Flush(pitch.List(), out.List());
  EXPECT_FLOAT_EQ(c.Value(kSemitones), 3.0);
  EXPECT_EQ(c.host.Count("params.rescan"), 1u);
}

TEST(ClapPlugin, FlushWhileActiveRunsOnTheAudioThread) {
  ClapInstance c;
  ASSERT_TRUE(c.plugin->Activate());
  th::InputEvents in{th::ParamValue(0, kSemitones, -3)};
  th::OutputEvents out;
  c.plugin->Flush(in.List(), out.List());
  EXPECT_FLOAT_EQ(c.Value(kSemitones), -3.0);
  // The wrong thread is refused and said so.
  const auto* params = c.plugin->Params();
  th::InputEvents again{th::ParamValue(0, kSemitones, 4)};
  params->flush(c.plugin->Raw(), again.List(), out.List());
  EXPECT_FLOAT_EQ(c.Value(kSemitones), -3.0);
  bool told = false;
  for (const auto& call : c.host.CallsOf("log")) told = told || call.flags == CLAP_LOG_HOST_MISBEHAVING;
  EXPECT_TRUE(told);
}

TEST(ClapPlugin, TheHostsEchoOfAProgramOrALoadedStateChangesNothing) {
  ClapInstance c;
  th::StereoBuffers buffers(kBlock);
  ASSERT_TRUE(c.plugin->Start(48000, kBlock));
  auto block = [&](std::vector<th::Event> events, th::OutputEvents* out = nullptr) {
    th::InputEvents in;
    for (const auto& e : events) in.Add(e);
    th::OutputEvents ignored;
    EXPECT_EQ(c.plugin->Process(*buffers.Block(kBlock, in.List(), (out ? out : &ignored)->List())),
              CLAP_PROCESS_CONTINUE);
  };
  auto grainText = [&] {
    char text[64] = {};
    EXPECT_TRUE(c.plugin->Params()->value_to_text(c.plugin->Raw(), kGranularity, 1, text, sizeof text));
    return std::string(text);
  };
  // "Soft Flange" keeps its grain in the factory grain length, which Granularity's
  // minimum shows while it is set.
  th::OutputEvents reported;
  block({th::ParamValue(0, kProgram, 1)}, &reported);
  const std::vector<uint8_t> soft = c.Save();
  ASSERT_EQ(grainText(), "0.02 ms");
  // A host sends back what it was told, in the next block: no edit.
  std::vector<th::Event> echo;
  for (const th::Event& e : reported.OfType(CLAP_EVENT_PARAM_VALUE)) {
    echo.push_back(th::ParamValue(0, e.value.param_id, e.value.value));
  }
  ASSERT_FALSE(echo.empty());
  block(echo);
  EXPECT_EQ(c.Save(), soft);
  EXPECT_EQ(grainText(), "0.02 ms");
  // A real change ends the window: Granularity's minimum is then an edit.
  block({th::ParamValue(0, kGranularity, 500)});
  block({th::ParamValue(0, kGranularity, 1)});
  EXPECT_EQ(grainText(), "1 ms");
  // After a load, the echo of every restored value changes nothing either.
  th::InStream stream(soft);
  ASSERT_TRUE(c.plugin->Load(stream));
  std::vector<th::Event> restored;
  for (clap_id id : {kSemitones, kGranularity, kStages, kMix, kProgram}) {
    restored.push_back(th::ParamValue(0, id, c.Value(id)));
  }
  block(restored);
  EXPECT_EQ(c.Save(), soft);
  EXPECT_EQ(grainText(), "0.02 ms");
}

TEST(ClapPlugin, StateRoundTripsThroughStreamsThatMoveFewBytes) {
  ClapInstance a;
  th::InputEvents in{th::ParamValue(0, kProgram, 3), th::ParamValue(0, kSemitones, -9),
                     th::ParamValue(0, kGranularity, 123)};
  th::OutputEvents out;
  a.plugin->Flush(in.List(), out.List());
  th::OutStream dribble(th::OutStreamFaults{.maxWrite = 3});
  ASSERT_TRUE(a.plugin->Save(dribble));
  const std::vector<uint8_t> saved = a.Save();
  EXPECT_EQ(dribble.Bytes(), saved);
  EXPECT_GT(dribble.Calls().size(), 1u);

  ClapInstance b;
  th::InStream trickle(saved, th::InStreamFaults{.maxRead = 1});
  ASSERT_TRUE(b.plugin->Load(trickle));
  for (clap_id id : {kSemitones, kGranularity, kStages, kMix, kProgram}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(b.Value(id), a.Value(id));
  }
  EXPECT_EQ(b.Save(), saved);
  // The host reads the values again after a load.
  EXPECT_EQ(b.host.Count("params.rescan"), 1u);
}

TEST(ClapPlugin, ARefusedStateChangesNothing) {
  ClapInstance source;
  const std::vector<uint8_t> good = source.Save();
  ASSERT_GT(good.size(), 8u);
  std::vector<uint8_t> flipped = good;
  flipped[0] ^= 0xFF;
  struct load {
    const char* name;
    std::vector<uint8_t> bytes;
    th::InStreamFaults faults;
  };
  const load cases[] = {
      {"empty", {}, {}},
      {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)), {}},
      {"bad header", flipped, {}},
      {"read error", good, {.failAt = 4}},
      {"count beyond the request", good, {.answer = 1 << 20}},
  };
  for (const load& l : cases) {
    SCOPED_TRACE(l.name);
    ClapInstance c;
    th::InputEvents in{th::ParamValue(0, kSemitones, 5)};
    th::OutputEvents out;
    c.plugin->Flush(in.List(), out.List());
    const std::vector<uint8_t> before = c.Save();
    th::InStream stream(l.bytes, l.faults);
    EXPECT_FALSE(c.plugin->Load(stream));
    EXPECT_EQ(c.Save(), before);
    EXPECT_FLOAT_EQ(c.Value(kSemitones), 5.0);
  }
  // A stream that stops taking bytes fails the save.
  ClapInstance c;
  for (const th::OutStreamFaults& faults :
       {th::OutStreamFaults{.failAt = 2}, th::OutStreamFaults{.stallAt = 5}, th::OutStreamFaults{.answer = 1 << 20}}) {
    th::OutStream out(faults);
    EXPECT_FALSE(c.plugin->Save(out));
  }
}

}  // namespace
}  // namespace quiverline_clap_tests
