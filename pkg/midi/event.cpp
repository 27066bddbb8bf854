/*
 * Gives MIDI-style events their readable text, their type-dependent accessors and their simple
 * constructors. Data1, Data2 and Bend mean different things for different types, so the accessors
 * and String consult Type before interpreting them. Nothing here checks ranges: values are stored
 * and printed as given.
 */
#include "pkg/midi/event.hpp"

#include "pkg/errors/format.hpp"

namespace marlin::midi {

std::string TypeName(EventType t) {
  switch (t) {
    case EventType::NoteOff: return "NoteOff";
    case EventType::NoteOn: return "NoteOn";
    case EventType::PolyPressure: return "PolyPressure";
    case EventType::ControlChange: return "ControlChange";
    case EventType::ProgramChange: return "ProgramChange";
    case EventType::ChannelPressure: return "ChannelPressure";
    case EventType::PitchBend: return "PitchBend";
    case EventType::SysEx: return "SysEx";
    case EventType::Clock: return "Clock";
    case EventType::Start: return "Start";
    case EventType::Stop: return "Stop";
    case EventType::Continue: return "Continue";
    case EventType::Reset: return "Reset";
    case EventType::ActiveSensing: return "ActiveSensing";
  }
  // Reached only by a code outside the enumerators, such as 14, which gives "EventType(14)". With
  // no default in the switch, compilers can warn when a new enumerator lacks a name.
  return errors::Format("EventType(%d)", {static_cast<int32_t>(t)});
}

// Since 0 is also a valid note number, callers must look at Type to tell note 0 from an event
// without a note.
uint8_t Event::Note() const {
  switch (Type) {
    case EventType::NoteOff:
    case EventType::NoteOn:
    case EventType::PolyPressure: return Data1;
    default: return 0;
  }
}

uint8_t Event::Velocity() const {
  return Type == EventType::NoteOff || Type == EventType::NoteOn ? Data2 : 0;
}

// Each case ends its fields with a comma and space so the offset can always follow. A SysEx of 3
// bytes at offset 5 prints SysEx{bytes:3, offset:5}, and types without fields of their own print
// like Clock{offset:0}.
std::string Event::String() const {
  std::string s = TypeName(Type) + "{";
  switch (Type) {
    case EventType::NoteOff:
    case EventType::NoteOn:
      s += errors::Format("ch:%d, note:%d, vel:%d, ", {Channel, Data1, Data2});
      break;
    case EventType::PolyPressure:
      s += errors::Format("ch:%d, note:%d, pressure:%d, ", {Channel, Data1, Data2});
      break;
    case EventType::ControlChange:
      s += errors::Format("ch:%d, ctrl:%d, val:%d, ", {Channel, Data1, Data2});
      break;
    case EventType::ProgramChange: s += errors::Format("ch:%d, prog:%d, ", {Channel, Data1}); break;
    case EventType::ChannelPressure: s += errors::Format("ch:%d, pressure:%d, ", {Channel, Data1}); break;
    case EventType::PitchBend: s += errors::Format("ch:%d, val:%d, ", {Channel, Bend}); break;
    case EventType::SysEx: s += errors::Format("bytes:%d, ", {SysEx.size()}); break;
    default: break;
  }
  return s + errors::Format("offset:%d}", {Offset});
}

// A positive delta moves the event earlier: offset 70 with delta 64 becomes 6. The result is not
// clamped, so offset 10 would become -54. The copy includes the SysEx bytes.
Event Event::ShiftOffset(int32_t delta) const {
  Event e = *this;
  e.Offset -= delta;
  return e;
}

// Velocity 0 is kept as a NoteOn and not turned into a NoteOff.
Event NewNoteOn(uint8_t channel, uint8_t note, uint8_t velocity) {
  Event e;
  e.Type = EventType::NoteOn;
  e.Channel = channel;
  e.Data1 = note;
  e.Data2 = velocity;
  return e;
}

Event NewNoteOff(uint8_t channel, uint8_t note, uint8_t velocity) {
  Event e;
  e.Type = EventType::NoteOff;
  e.Channel = channel;
  e.Data1 = note;
  e.Data2 = velocity;
  return e;
}

}  // namespace marlin::midi
