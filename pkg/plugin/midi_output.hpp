// Note events to the host: after each ProcessAudio call, the valid note-ons and
// note-offs a processor queued go to the host's output event list, when the
// configuration has an active event output bus.
#pragma once

#include <cstdint>

#include "pkg/plugin/process_resources.hpp"

namespace marlin::plugin {

// Sends the context's queued output events whose offsets lie within the current
// block or chunk, at blockOffset + their offset, then empties the queue.
void sendOutputNotes(processResources& r, void* hostOutputEvents, int32_t blockOffset);

// One note-on or note-off record to the host's list; the host's answer is not used.
void addOutputNote(void* hostOutputEvents, int32_t sampleOffset, uint8_t channel, uint8_t pitch, uint8_t velocity,
                   bool noteOn);

}  // namespace marlin::plugin
