/*
 * Builds CLAP events as values of one type and plays the host's side of both event lists. Each
 * factory function fills one member of a zeroed Event. An input list hands out pointers into its
 * own vector, while an output list copies what is pushed. The static callbacks find their object
 * through the list's ctx, which the constructors set to this.
 */
#include "host/clap/events.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace marlin::testhost::clap {

Event::Event() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

namespace {

clap_event_header_t header(uint32_t size, uint32_t time, uint16_t type, uint32_t flags = 0) {
  return clap_event_header_t{size, time, CLAP_CORE_EVENT_SPACE_ID, type, flags};
}

}  // namespace

Event ParamValue(uint32_t time, clap_id id, double value, void* cookie, uint32_t flags) {
  Event e;
  // The four -1 fields are note id, port, channel and key, wildcards in CLAP, so the value
  // addresses the parameter as a whole.
  e.value = {header(sizeof(clap_event_param_value_t), time, CLAP_EVENT_PARAM_VALUE, flags), id, cookie, -1, -1, -1,
             -1, value};
  return e;
}

Event ParamMod(uint32_t time, clap_id id, double amount) {
  Event e;
  e.mod = {header(sizeof(clap_event_param_mod_t), time, CLAP_EVENT_PARAM_MOD), id, nullptr, -1, -1, -1, -1, amount};
  return e;
}

Event GestureBegin(uint32_t time, clap_id id) {
  Event e;
  e.gesture = {header(sizeof(clap_event_param_gesture_t), time, CLAP_EVENT_PARAM_GESTURE_BEGIN), id};
  return e;
}

Event GestureEnd(uint32_t time, clap_id id) {
  Event e;
  e.gesture = {header(sizeof(clap_event_param_gesture_t), time, CLAP_EVENT_PARAM_GESTURE_END), id};
  return e;
}

Event NoteOn(uint32_t time, int16_t key, double velocity) {
  Event e;
  e.note = {header(sizeof(clap_event_note_t), time, CLAP_EVENT_NOTE_ON), -1, 0, 0, key, velocity};
  return e;
}

InputEvents::InputEvents() : list_{this, &InputEvents::size, &InputEvents::get} {}

InputEvents::InputEvents(std::initializer_list<Event> events) : InputEvents() { events_.assign(events); }

void InputEvents::SortByTime() {
  // Stable, so events at the same time keep the order they had.
  std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) { return a.Time() < b.Time(); });
}

uint32_t InputEvents::size(const clap_input_events_t* list) {
  return static_cast<uint32_t>(static_cast<const InputEvents*>(list->ctx)->events_.size());
}

const clap_event_header_t* InputEvents::get(const clap_input_events_t* list, uint32_t index) {
  const auto* self = static_cast<const InputEvents*>(list->ctx);
  // With failingIndex set, size still counts that event but get answers null for it.
  if (index >= self->events_.size() || self->failingIndex == index) return nullptr;
  return &self->events_[index].header;
}

OutputEvents::OutputEvents() : list_{this, &OutputEvents::tryPush} {}

std::vector<Event> OutputEvents::OfType(uint16_t type) const {
  std::vector<Event> out;
  std::copy_if(events_.begin(), events_.end(), std::back_inserter(out), [&](const Event& e) { return e.Type() == type; });
  return out;
}

void OutputEvents::Clear() {
  events_.clear();
  refused_ = 0;
}

bool OutputEvents::InTimeOrder() const {
  // Equal times count as ordered: 0, 5, 5 passes and 5, 0 does not.
  return std::is_sorted(events_.begin(), events_.end(), [](const Event& a, const Event& b) { return a.Time() < b.Time(); });
}

bool OutputEvents::tryPush(const clap_output_events_t* list, const clap_event_header_t* event) {
  auto* self = static_cast<OutputEvents*>(list->ctx);
  // Null is tested before size is read. A capacity of 0 refuses every event; an unset one sets no
  // limit.
  if (!event || event->size < sizeof(clap_event_header_t) ||
      (self->capacity && self->events_.size() >= *self->capacity)) {
    self->refused_++;
    return false;
  }
  Event e;
  // The event states its own size: a shorter one leaves the rest of e zero, a longer one is cut at
  // sizeof e.
  std::memcpy(static_cast<void*>(&e), event, std::min<size_t>(event->size, sizeof e));
  self->events_.push_back(e);
  return true;
}

}  // namespace marlin::testhost::clap
