/*
 * Serves a vector of events to the plug-in through a C method table, and builds note events for
 * tests to put in it. The table functions recover the list from the face pointer; getEvent copies
 * a record out and addEvent copies one in. There is no lock, so the test and the plug-in must not
 * use the list at the same time.
 */
#include "host/event_list.hpp"

#include <cstring>

namespace marlin::testhost {

const Vst3IEventListVtbl HostEventList::vtbl = {
    &HostEventList::queryInterface, &HostEventList::addRef,   &HostEventList::release,
    &HostEventList::getEventCount,  &HostEventList::getEvent, &HostEventList::addEvent,
};

tresult HostEventList::queryInterface(void* self, const char* iid, void** obj) {
  auto* l = Face<HostEventList>::Of(self);
  if (vst3_iid_equal(iid, Vst3IID_FUnknown) || vst3_iid_equal(iid, Vst3IID_IEventList)) {
    *obj = &l->face_;
    l->AddRef();
    return kVst3ResultOk;
  }
  *obj = nullptr;
  return kVst3NoInterface;
}

uint32_t HostEventList::addRef(void* self) { return Face<HostEventList>::Of(self)->AddRef(); }

uint32_t HostEventList::release(void* self) { return Face<HostEventList>::Of(self)->Release(); }

int32_t HostEventList::getEventCount(void* self) {
  return static_cast<int32_t>(Face<HostEventList>::Of(self)->events_.size());
}

tresult HostEventList::getEvent(void* self, int32_t index, Vst3Event* e) {
  auto* l = Face<HostEventList>::Of(self);
  // The range is checked first, then the simulated broken entry, then the pointer: a null e with a
  // bad index answers kVst3ResultFalse, not kVst3InvalidArgument.
  if (index < 0 || index >= static_cast<int32_t>(l->events_.size())) return kVst3ResultFalse;
  if (l->failingIndex && *l->failingIndex == index) return kVst3ResultFalse;
  if (!e) return kVst3InvalidArgument;
  *e = l->events_[static_cast<size_t>(index)];
  return kVst3ResultOk;
}

tresult HostEventList::addEvent(void* self, Vst3Event* e) {
  auto* l = Face<HostEventList>::Of(self);
  if (!e) return kVst3InvalidArgument;
  // With capacity 2 and two events held, the third is refused; an unset capacity sets no limit.
  // The host's own Add does not pass through this check.
  if (l->capacity && l->events_.size() >= *l->capacity) return kVst3ResultFalse;
  l->events_.push_back(*e);
  return kVst3ResultOk;
}

namespace {

Vst3Event blank(int32_t sampleOffset, uint16_t type) {
  Vst3Event e;
  // Zeroing first gives the fields that NoteOn and NoteOff leave unset a defined value.
  std::memset(&e, 0, sizeof e);
  e.sampleOffset = sampleOffset;
  e.type = type;
  return e;
}

}  // namespace

Vst3Event NoteOn(int32_t sampleOffset, int16_t channel, int16_t pitch, float velocity, int32_t noteId) {
  Vst3Event e = blank(sampleOffset, kVst3NoteOnEvent);
  e.noteOn.channel = channel;
  e.noteOn.pitch = pitch;
  e.noteOn.velocity = velocity;
  e.noteOn.noteId = noteId;
  return e;
}

Vst3Event NoteOff(int32_t sampleOffset, int16_t channel, int16_t pitch, float velocity, int32_t noteId) {
  Vst3Event e = blank(sampleOffset, kVst3NoteOffEvent);
  e.noteOff.channel = channel;
  e.noteOff.pitch = pitch;
  e.noteOff.velocity = velocity;
  e.noteOff.noteId = noteId;
  return e;
}

}  // namespace marlin::testhost
