/*
 * Drains the context's queue of output events into the host's event list. The events are first
 * copied to a reused array, then checked one by one, and those that pass are built into host
 * records. Events that fail the check are dropped, not corrected, and go away with the rest when
 * both arrays are emptied.
 */
#include "pkg/plugin/midi_output.hpp"

#include "bridge/bridge.h"

namespace marlin::plugin {

namespace {

constexpr uint8_t kMaxData = 127;
constexpr uint8_t kMaxChannel = 15;

// The range checks keep malformed notes from the host, and the offset check keeps a note inside
// the samples now being processed.
bool sendable(const midi::Event& e, int32_t numSamples) {
  return e.Offset >= 0 && e.Offset < numSamples && e.Note() <= kMaxData && e.Velocity() <= kMaxData &&
         e.Channel <= kMaxChannel && (e.Type == midi::EventType::NoteOff || e.Type == midi::EventType::NoteOn);
}

}  // namespace

void sendOutputNotes(processResources& r, void* hostOutputEvents, int32_t blockOffset) {
  if (!hostOutputEvents || !r.noteOutputBus || !r.noteOutputBus->Active()) return;
  r.outputEvents.clear();
  r.ctx.AppendOutputEvents(r.outputEvents);
  const int32_t numSamples = r.ctx.NumSamples();
  for (const auto& e : r.outputEvents) {
    if (!sendable(e, numSamples)) continue;
    // Event offsets count from the start of the chunk: offset 10 in a chunk that begins at 512 is
    // sent as 522.
    addOutputNote(hostOutputEvents, blockOffset + e.Offset, e.Channel, e.Note(), e.Velocity(),
                  e.Type == midi::EventType::NoteOn);
  }
  // Emptying both the copy and the queue keeps a note from being sent again by the next chunk.
  r.outputEvents.clear();
  r.ctx.ClearOutputEvents();
}

void addOutputNote(void* hostOutputEvents, int32_t sampleOffset, uint8_t channel, uint8_t pitch, uint8_t velocity,
                   bool noteOn) {
  Vst3Event e{};
  e.busIndex = 0;
  e.sampleOffset = sampleOffset;
  // Scales 0..127 to the host's 0..1, so 127 becomes 1.0.
  const float v = static_cast<float>(velocity) / 127.0f;
  if (noteOn) {
    e.type = kVst3NoteOnEvent;
    e.noteOn.channel = channel;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = v;
    // VST3 uses -1 for a note without an ID of its own; pitch and channel then identify it.
    e.noteOn.noteId = -1;
  } else {
    e.type = kVst3NoteOffEvent;
    e.noteOff.channel = channel;
    e.noteOff.pitch = pitch;
    e.noteOff.velocity = v;
    e.noteOff.noteId = -1;
  }
  // The bridge answers for a list without the method; the answer itself is not used.
  (void)eventList_addEvent(hostOutputEvents, &e);
}

}  // namespace marlin::plugin
