// Note events in and out, through the test module's Echo, which sends every event
// it is given back out at its own offset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.hpp"
#include "process/plug.hpp"
#include "process/probe_log.hpp"

namespace marlin::testhost {
namespace {

constexpr int32_t kNoteOff = 0, kNoteOn = 1;  // the processor's event types

// The event is valid in itself and lies inside the block, so its type is the one reason for it to
// be left out.
Vst3Event PolyPressure(int32_t offset) {
  Vst3Event e{};
  e.type = kVst3PolyPressureEvent;
  e.sampleOffset = offset;
  e.polyPressure.pitch = 60;
  e.polyPressure.pressure = 0.5f;
  return e;
}

class Echo : public ::testing::Test {
 protected:
  void SetUp() override {
    ProbeLog::SetEnabled(true);
    // The log is cleared before Start, not after it, because the capacity test reads a record that
    // is made while the plug starts.
    ProbeLog::Clear();
    ASSERT_TRUE(plug.Start(48000, 512));
    // The block keeps these two lists from test start on; Run empties and refills them and does
    // not set them again.
    block.SetEvents(in->List(), out->List());
  }

  // One block; returns the ProcessAudio records.
  std::vector<testplugin::ProbeRecord> Run(int32_t numSamples, const std::vector<Vst3Event>& events,
                                           HostParameterChanges* changes = nullptr) {
    in->Clear();
    out->Clear();
    for (const auto& e : events) in->Add(e);
    // Set on every run, so that a run without changes does not reuse the list of an earlier one.
    block.SetParameterChanges(changes ? changes->Changes() : nullptr);
    ProbeLog::Clear();
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot be used in
    // a function that returns one.
    EXPECT_EQ(plug.Process(block.Data(numSamples)), kVst3ResultOk);
    std::vector<testplugin::ProbeRecord> calls;
    for (const auto& r : ProbeLog::Of(ProbeKind::ProcessAudio)) calls.push_back(r.raw);
    return calls;
  }

  // Members are destroyed in reverse order, so the plug goes before the factory and the module it
  // was made from.
  Module module{QUIVERLINE_TEST_BUNDLE};
  Factory factory{module};
  Plug plug{factory, "Echo"};
  StereoBlock block{512};
  HostPtr<HostEventList> in = MakeHost<HostEventList>();
  HostPtr<HostEventList> out = MakeHost<HostEventList>();
};

TEST_F(Echo, IsAskedForItsOutputCapacityAtSetup) {
  const auto asked = ProbeLog::Of(ProbeKind::EventCapacity);
  // Exactly one request is made during the whole of Start, and it carries the maximum block size
  // of 512 given there.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].ints[0], 512);
}

TEST_F(Echo, ConvertsNoteVelocitiesAndSendsThemBack) {
  // The velocity is scaled by 127, rounded and clamped to 0..127: 0.5 gives 63.5 and so 64, 0.1
  // gives 12.7 and so 13, and 1.5 stops at 127.
  const struct {
    float velocity;
    int32_t midi;
  } cases[] = {{1.0f, 127}, {0.5f, 64}, {0.0f, 0}, {-0.25f, 0}, {1.5f, 127}, {0.1f, 13}};
  std::vector<Vst3Event> events;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The index doubles as the sample offset, which keeps the events in table order and lets each
    // one be recognised on the way out.
    events.push_back(NoteOn(static_cast<int32_t>(i), 2, 60, cases[i].velocity));
  }
  const auto calls = Run(256, events);
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].numEvents, static_cast<int32_t>(std::size(cases)));
  ASSERT_EQ(out->Events().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].velocity);
    const auto& seen = calls[0].events[i];
    // This holds for the zero velocities too: a note-on at velocity 0 is not turned into a
    // note-off.
    EXPECT_EQ(seen.type, kNoteOn);
    EXPECT_EQ(seen.channel, 2);
    EXPECT_EQ(seen.data1, 60);
    EXPECT_EQ(seen.data2, cases[i].midi);
    const Vst3Event& sent = out->Events()[i];
    EXPECT_EQ(sent.type, kVst3NoteOnEvent);
    EXPECT_EQ(sent.sampleOffset, static_cast<int32_t>(i));
    EXPECT_EQ(sent.busIndex, 0);
    EXPECT_EQ(sent.noteOn.channel, 2);
    EXPECT_EQ(sent.noteOn.pitch, 60);
    // The round trip goes through the 7-bit value, so the host does not get its own number back:
    // 0.5 returns as 64/127, about 0.504.
    EXPECT_EQ(sent.noteOn.velocity, static_cast<float>(cases[i].midi) / 127.0f);
    EXPECT_EQ(sent.noteOn.noteId, -1);
    EXPECT_EQ(sent.noteOn.length, 0);
    EXPECT_EQ(sent.noteOn.tuning, 0.0f);
  }
}

TEST_F(Echo, PassesOnlyNotesAndSendsOnlyValidOnes) {
  const auto calls = Run(256, {NoteOff(5, 1, 64, 0.5f), PolyPressure(6), NoteOn(7, 17, 60, 1.0f),
                               NoteOn(8, 3, 200, 1.0f)});
  ASSERT_EQ(calls.size(), 1u);
  // The poly pressure is dropped at conversion; channel 17 and note 200 arrive
  // (note 200 as its low 8 bits) but are not valid to send.
  ASSERT_EQ(calls[0].numEvents, 3);
  EXPECT_EQ(calls[0].events[0].type, kNoteOff);
  EXPECT_EQ(calls[0].events[0].data2, 64);
  EXPECT_EQ(calls[0].events[1].channel, 17);
  EXPECT_EQ(calls[0].events[2].data1, 200);
  // Three events were echoed, but the note-off alone has a channel within 0..15 and a note within
  // 0..127.
  ASSERT_EQ(out->Events().size(), 1u);
  EXPECT_EQ(out->Events()[0].type, kVst3NoteOffEvent);
  EXPECT_EQ(out->Events()[0].sampleOffset, 5);
  EXPECT_EQ(out->Events()[0].noteOff.pitch, 64);
  EXPECT_EQ(out->Events()[0].noteOff.velocity, 64.0f / 127.0f);
  EXPECT_EQ(out->Events()[0].noteOff.noteId, -1);
}

TEST_F(Echo, PublishesEventsToTheirChunkAndSendsOutputAtTheChunkOffset) {
  auto changes = MakeHost<HostParameterChanges>();
  changes->Add(999, 100, 0.5);  // unknown to the Echo, but it still cuts the block
  const auto calls = Run(256, {NoteOn(110, 0, 60, 1.0f), NoteOn(150, 0, 62, 1.0f), NoteOn(300, 0, 64, 1.0f),
                               NoteOn(-1, 0, 66, 1.0f), NoteOn(20, 0, 67, 1.0f), NoteOn(20, 0, 68, 1.0f)},
                         changes.get());
  // The change at 100 cuts the block into samples 0..99 and 100..255. The notes at 300 and -1 lie
  // in neither chunk.
  ASSERT_EQ(calls.size(), 2u);
  ASSERT_EQ(calls[0].numEvents, 2);
  EXPECT_EQ(calls[0].events[0].offset, 20);
  ASSERT_EQ(calls[1].numEvents, 2);
  // Offsets are relative to the chunk: 110 - 100 = 10 here, and 150 - 100 = 50 for the next note.
  EXPECT_EQ(calls[1].events[0].offset, 10);
  EXPECT_EQ(calls[1].events[0].data1, 60);
  EXPECT_EQ(calls[1].events[1].offset, 50);

  // The chunk's start is added back on the way out, so the note seen at 10 in the second chunk
  // leaves at 110.
  std::vector<std::pair<int32_t, int16_t>> sent;
  for (const auto& e : out->Events()) sent.emplace_back(e.sampleOffset, e.noteOn.pitch);
  // Equal offsets keep their order; the notes outside the block never come back.
  EXPECT_EQ(sent, (std::vector<std::pair<int32_t, int16_t>>{{20, 67}, {20, 68}, {110, 60}, {150, 62}}));
}

TEST_F(Echo, SendsNothingThroughAnInactiveOutputBusOrWithoutAList) {
  ASSERT_EQ(plug.ActivateBus(kVst3Event, kVst3Output, 0, false), kVst3ResultOk);
  Run(64, {NoteOn(1, 0, 60, 1.0f)});
  EXPECT_TRUE(out->Events().empty());

  ASSERT_EQ(plug.ActivateBus(kVst3Event, kVst3Output, 0, true), kVst3ResultOk);
  block.SetEvents(in->List(), nullptr);
  const auto calls = Run(64, {NoteOn(1, 0, 60, 1.0f)});
  ASSERT_EQ(calls.size(), 1u);
  // The input side does not depend on the output list: the processor still gets its note.
  EXPECT_EQ(calls[0].numEvents, 1);

  // What the processor queued without a list to take it is not sent later.
  block.SetEvents(in->List(), out->List());
  Run(64, {});
  EXPECT_TRUE(out->Events().empty());
  Run(64, {NoteOn(2, 0, 61, 1.0f)});
  // Sending works again, and the single event is the new note at 2; the earlier notes at 1 do not
  // come with it.
  EXPECT_EQ(out->Events().size(), 1u);
}

TEST_F(Echo, SkipsEventsTheHostRefusesToHandOut) {
  // Index 1 is the note of pitch 61. The refusal must skip that event alone and not end the
  // reading of the list, so pitch 62 still arrives.
  in->failingIndex = 1;
  const auto calls = Run(64, {NoteOn(1, 0, 60, 1.0f), NoteOn(2, 0, 61, 1.0f), NoteOn(3, 0, 62, 1.0f)});
  in->failingIndex.reset();
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].numEvents, 2);
  EXPECT_EQ(calls[0].events[0].data1, 60);
  EXPECT_EQ(calls[0].events[1].data1, 62);
}

TEST_F(Echo, DeactivationDropsQueuedEventsButNotBusStates) {
  // The bus is switched off before the plug goes through a full stop and restart. An output list
  // that is still empty afterwards shows that the bus state outlived it.
  ASSERT_EQ(plug.ActivateBus(kVst3Event, kVst3Output, 0, false), kVst3ResultOk);
  ASSERT_EQ(plug.SetProcessing(false), kVst3ResultOk);
  ASSERT_EQ(plug.SetActive(false), kVst3ResultOk);
  ASSERT_EQ(plug.SetActive(true), kVst3ResultOk);
  ASSERT_EQ(plug.SetProcessing(true), kVst3ResultOk);
  Run(64, {NoteOn(1, 0, 60, 1.0f)});
  EXPECT_TRUE(out->Events().empty());
  Vst3BusInfo info{};
  ASSERT_EQ(plug.Component()->vtbl->getBusInfo(plug.Component(), kVst3Event, kVst3Output, 0, &info), kVst3ResultOk);
  // The flags tell the bus's default and not its present state: the bus is inactive now and is
  // still described as active by default.
  EXPECT_EQ(info.flags, static_cast<uint32_t>(kVst3DefaultActive));
}

}  // namespace
}  // namespace marlin::testhost
