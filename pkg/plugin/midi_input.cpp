/*
 * Turns the host's note events into the framework's own in two steps. The first reads the host
 * list into blockEvents with offsets relative to the whole block; the second copies those of one
 * sample range into the context. The second step leaves blockEvents unchanged, so it can run once
 * per chunk after a single read.
 */
#include "pkg/plugin/midi_input.hpp"

#include <cmath>

#include "bridge/bridge.h"

namespace marlin::plugin {

uint8_t midiVelocity(float velocity) {
  // std::round rounds halves away from zero: 0.5 gives 63.5 and so 64.
  const double v = std::round(static_cast<double>(velocity) * 127);
  // Written as a negation so that NaN lands here too; casting NaN to an integer would be
  // undefined.
  if (!(v > 0)) return 0;
  if (v > 127) return 127;
  return static_cast<uint8_t>(v);
}

std::optional<midi::Event> convertEvent(const Vst3Event& e) {
  midi::Event out;
  switch (e.type) {
    case kVst3NoteOnEvent:
      out = midi::NewNoteOn(static_cast<uint8_t>(e.noteOn.channel & 0xFF), static_cast<uint8_t>(e.noteOn.pitch & 0xFF),
                            midiVelocity(e.noteOn.velocity));
      break;
    case kVst3NoteOffEvent:
      out = midi::NewNoteOff(static_cast<uint8_t>(e.noteOff.channel & 0xFF),
                             static_cast<uint8_t>(e.noteOff.pitch & 0xFF), midiVelocity(e.noteOff.velocity));
      break;
    default: return std::nullopt;
  }
  out.Offset = e.sampleOffset;
  return out;
}

void collectInputEvents(processResources& r, void* hostEvents) {
  // Cleared before the null check, so a call without a host list does not replay the previous
  // block's notes.
  r.blockEvents.clear();
  if (!hostEvents) return;
  const int32_t count = eventList_getEventCount(hostEvents);
  for (int32_t i = 0; i < count; ++i) {
    // The cell is reused, so it is reset to keep one event's fields out of the next.
    r.cEvent = Vst3Event{};
    if (eventList_getEvent(hostEvents, i, &r.cEvent) != kVst3ResultOk) continue;
    if (auto e = convertEvent(r.cEvent)) r.blockEvents.push_back(*e);
  }
}

void publishInputEvents(processResources& r, int32_t start, int32_t end) {
  r.ctx.ClearInputEvents();
  for (const auto& e : r.blockEvents) {
    // For the range 256 to 512, an event at 300 is published at 44; one at 512 waits for the next
    // range.
    if (e.Offset >= start && e.Offset < end) r.ctx.AddInputEvent(e.ShiftOffset(start));
  }
}

}  // namespace marlin::plugin
