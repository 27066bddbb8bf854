// The host's IEventList: a vector of events that the plug-in reads (input) or
// appends to (output), with an optional capacity for a host whose list fills up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/host_object.hpp"
#include "vst3/vst3.h"

namespace marlin::testhost {

class HostEventList : public HostObject {
 public:
  Vst3IEventList* List() { return reinterpret_cast<Vst3IEventList*>(&face_); }

  void Add(const Vst3Event& e) { events_.push_back(e); }
  const std::vector<Vst3Event>& Events() const { return events_; }
  void Clear() { events_.clear(); }

  // addEvent answers kResultFalse and stores nothing once this many events are held.
  std::optional<size_t> capacity;
  // getEvent answers kResultFalse for this index, as a host with a broken entry would.
  std::optional<int32_t> failingIndex;

 private:
  static const Vst3IEventListVtbl vtbl;

  static tresult queryInterface(void* self, const char* iid, void** obj);
  static uint32_t addRef(void* self);
  static uint32_t release(void* self);
  static int32_t getEventCount(void* self);
  static tresult getEvent(void* self, int32_t index, Vst3Event* e);
  static tresult addEvent(void* self, Vst3Event* e);

  Face<HostEventList> face_{&vtbl, this};
  std::vector<Vst3Event> events_;
};

// Event records as a host fills them.
Vst3Event NoteOn(int32_t sampleOffset, int16_t channel, int16_t pitch, float velocity, int32_t noteId = -1);
Vst3Event NoteOff(int32_t sampleOffset, int16_t channel, int16_t pitch, float velocity, int32_t noteId = -1);

}  // namespace marlin::testhost
