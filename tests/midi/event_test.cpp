// Note events: descriptions, queue order, and the conversion of host events.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "pkg/midi/event.hpp"
#include "pkg/midi/queue.hpp"
#include "pkg/plugin/midi_input.hpp"

namespace marlin::midi {
namespace {

// Bend and SysEx data keep their defaults here; a test that needs them sets them on the returned
// event.
Event make(EventType t, uint8_t ch, uint8_t d1, uint8_t d2, int32_t offset) {
  Event e;
  e.Type = t;
  e.Channel = ch;
  e.Data1 = d1;
  e.Data2 = d2;
  e.Offset = offset;
  return e;
}

TEST(Event, DescribesItselfByType) {
  Event bend = make(EventType::PitchBend, 2, 0, 0, 7);
  bend.Bend = -200;
  Event sysex = make(EventType::SysEx, 0, 0, 0, 1);
  sysex.SysEx = {0xF0, 1, 2, 0xF7};
  const struct {
    Event e;
    const char* text;
  } cases[] = {
      {make(EventType::NoteOn, 0, 60, 100, 5), "NoteOn{ch:0, note:60, vel:100, offset:5}"},
      {make(EventType::NoteOff, 3, 61, 0, 0), "NoteOff{ch:3, note:61, vel:0, offset:0}"},
      {make(EventType::PolyPressure, 1, 62, 9, 2), "PolyPressure{ch:1, note:62, pressure:9, offset:2}"},
      {make(EventType::ControlChange, 1, 7, 99, 3), "ControlChange{ch:1, ctrl:7, val:99, offset:3}"},
      {make(EventType::ProgramChange, 4, 12, 0, 0), "ProgramChange{ch:4, prog:12, offset:0}"},
      {make(EventType::ChannelPressure, 4, 50, 0, 0), "ChannelPressure{ch:4, pressure:50, offset:0}"},
      {bend, "PitchBend{ch:2, val:-200, offset:7}"},
      {sysex, "SysEx{bytes:4, offset:1}"},
      {make(EventType::Clock, 0, 0, 0, -3), "Clock{offset:-3}"},
      {make(EventType::ActiveSensing, 0, 0, 0, 0), "ActiveSensing{offset:0}"},
      {make(static_cast<EventType>(200), 0, 0, 0, 0), "EventType(200){offset:0}"},
  };
  // The last row shows that a type without a name still prints, as its number, and the Clock row
  // that a negative offset is kept.
  for (const auto& c : cases) EXPECT_EQ(c.e.String(), c.text);
}

// Data1 and Data2 change meaning with the type. Poly pressure has a note, but its second byte is a
// pressure, so the velocity reads 0; a controller number is not a note either.
TEST(Event, NoteAndVelocityOnlyForTheirTypes) {
  EXPECT_EQ(make(EventType::PolyPressure, 0, 60, 9, 0).Note(), 60);
  EXPECT_EQ(make(EventType::PolyPressure, 0, 60, 9, 0).Velocity(), 0);
  EXPECT_EQ(make(EventType::ControlChange, 0, 60, 9, 0).Note(), 0);
  EXPECT_EQ(make(EventType::NoteOff, 0, 60, 9, 0).Velocity(), 9);
  // A shift is subtracted: moving a new note by -10 leaves it at offset 10.
  EXPECT_EQ(NewNoteOn(1, 2, 3).ShiftOffset(-10).Offset, 10);
}

TEST(EventQueue, KeepsOffsetOrderAndArrivalOrderForEqualOffsets) {
  EventQueue q;
  const int32_t offsets[] = {5, 1, 5, 0, 9, 1};
  // Data1 carries the arrival index, which makes events with equal offsets distinguishable in the
  // result.
  for (size_t i = 0; i < std::size(offsets); ++i) {
    q.Add(make(EventType::NoteOn, 0, static_cast<uint8_t>(i), 0, offsets[i]));
  }
  std::vector<Event> out;
  q.AppendAllEvents(out);
  std::vector<std::pair<int32_t, int>> got;
  for (const auto& e : out) got.emplace_back(e.Offset, e.Data1);
  // Offset 1 arrived as events 1 and 5, and offset 5 as events 0 and 2; each pair keeps that
  // order, so the sort must be stable.
  EXPECT_EQ(got, (std::vector<std::pair<int32_t, int>>{{0, 3}, {1, 1}, {1, 5}, {5, 0}, {5, 2}, {9, 4}}));

  // Reserving keeps the six queued events, and clearing keeps the reserved room, so a queue can be
  // refilled without growing again.
  q.Reserve(500);
  EXPECT_GE(q.Capacity(), 500u);
  EXPECT_EQ(q.Size(), 6u);
  q.Clear();
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_GE(q.Capacity(), 500u);
  // Clearing an empty queue is a no-op; a queue filled again after a clear clears again.
  q.Clear();
  q.Add(make(EventType::NoteOff, 0, 1, 0, 2));
  EXPECT_EQ(q.Size(), 1u);
  q.Clear();
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_EQ(EventQueue().Capacity(), 128u);
}

TEST(HostEvents, VelocityRoundsHalvesAwayFromZeroWithinMidiRange) {
  // The value is scaled by 127, rounded and held to 0..127: 0.5 gives 63.5 and so 64, 0.1 gives
  // 12.7 and so 13. NaN has no place in that range and must give 0.
  const struct {
    float v;
    uint8_t midi;
  } cases[] = {{1.0f, 127}, {0.5f, 64}, {0.0f, 0}, {-0.5f, 0}, {1.5f, 127}, {0.1f, 13},
               {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 127}};
  for (const auto& c : cases) EXPECT_EQ(plugin::midiVelocity(c.v), c.midi) << c.v;
}

TEST(HostEvents, OnlyNotesConvertAndKeepTheLow8Bits) {
  Vst3Event on{};
  on.type = kVst3NoteOnEvent;
  on.sampleOffset = 42;
  // Channel 17 lies beyond the sixteen MIDI channels and must come through as 17, not masked to
  // four bits.
  on.noteOn.channel = 17;
  on.noteOn.pitch = 0x13C;  // 316: low 8 bits 60
  on.noteOn.velocity = 0.5f;
  auto e = plugin::convertEvent(on);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Type, EventType::NoteOn);
  EXPECT_EQ(e->Channel, 17);
  EXPECT_EQ(e->Data1, 60);
  EXPECT_EQ(e->Data2, 64);
  EXPECT_EQ(e->Offset, 42);

  // A note-off keeps its release velocity, and an offset before the block start is neither clamped
  // nor refused.
  Vst3Event off{};
  off.type = kVst3NoteOffEvent;
  off.sampleOffset = -4;
  off.noteOff.channel = 2;
  off.noteOff.pitch = 70;
  off.noteOff.velocity = 1.0f;
  e = plugin::convertEvent(off);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->String(), "NoteOff{ch:2, note:70, vel:127, offset:-4}");

  // Event types other than the two note types give an empty optional, which the caller has to test
  // before use.
  for (uint16_t type : {uint16_t{kVst3DataEvent}, uint16_t{kVst3PolyPressureEvent}, uint16_t{kVst3ChordEvent},
                        uint16_t{kVst3LegacyMIDICCOutEvent}}) {
    Vst3Event other{};
    other.type = type;
    EXPECT_FALSE(plugin::convertEvent(other)) << type;
  }
}

}  // namespace
}  // namespace marlin::midi
