// Note events in a MIDI-style form: what the framework keeps of the host's events
// and what a processor reads from and places into the process context's queues.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace marlin::midi {

enum class EventType : uint8_t {
  NoteOff = 0,
  NoteOn = 1,
  PolyPressure = 2,
  ControlChange = 3,
  ProgramChange = 4,
  ChannelPressure = 5,
  PitchBend = 6,
  SysEx = 7,
  Clock = 8,
  Start = 9,
  Stop = 10,
  Continue = 11,
  Reset = 12,
  ActiveSensing = 13,
};

// The display name of a type; "EventType(<code>)" for a code without one.
std::string TypeName(EventType t);

struct Event {
  std::vector<uint8_t> SysEx;  // empty unless Type is SysEx
  int32_t Offset = 0;          // relative to the block or chunk the event is in
  int16_t Bend = 0;
  EventType Type = EventType::NoteOff;
  uint8_t Channel = 0;  // 0 to 15 when valid
  uint8_t Data1 = 0;    // note or controller number
  uint8_t Data2 = 0;    // velocity, pressure or controller value

  // Data1 for NoteOff, NoteOn and PolyPressure, else 0.
  uint8_t Note() const;
  // Data2 for NoteOff and NoteOn, else 0.
  uint8_t Velocity() const;
  // One line, e.g. NoteOn{ch:0, note:60, vel:100, offset:5}.
  std::string String() const;

  // A copy with delta subtracted from the offset.
  Event ShiftOffset(int32_t delta) const;
};

// A NoteOn at offset 0.
Event NewNoteOn(uint8_t channel, uint8_t note, uint8_t velocity);
// A NoteOff at offset 0.
Event NewNoteOff(uint8_t channel, uint8_t note, uint8_t velocity);

}  // namespace marlin::midi
