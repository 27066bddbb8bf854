// Note events from the host: read once per process call, converted to MIDI-style
// events, and published to the processor block by block or chunk by chunk.
#pragma once

#include <cstdint>
#include <optional>

#include "pkg/midi/event.hpp"
#include "pkg/plugin/process_resources.hpp"
#include "vst3/vst3.h"

namespace marlin::plugin {

// A host velocity (0..1) as a MIDI velocity: v·127 rounded half away from zero,
// limited to 0..127 (NaN gives 0).
uint8_t midiVelocity(float velocity);

// The note-on or note-off of a host event record; nothing for every other kind.
std::optional<midi::Event> convertEvent(const Vst3Event& e);

// Replaces the block's events with the convertible events of the host list, in the
// host's order; events the host refuses to hand out are skipped.
void collectInputEvents(processResources& r, void* hostEvents);

// Fills the context's input queue with the block's events in [start, end), their
// offsets made relative to start.
void publishInputEvents(processResources& r, int32_t start, int32_t end);

}  // namespace marlin::plugin
