// Event lists as a host builds them: an input list over a vector of events that a
// test fills in any order (and may sort by time), and an output list that records
// what the plug-in pushes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "clap/clap.h"

namespace marlin::testhost::clap {

// One event of the kinds a parameter host sends or receives, by value. The
// header's size says which record is meant.
struct Event {
  union {
    clap_event_header_t header;
    clap_event_note_t note;
    clap_event_param_value_t value;
    clap_event_param_mod_t mod;
    clap_event_param_gesture_t gesture;
  };

  Event();
  uint32_t Time() const { return header.time; }
  uint16_t Type() const { return header.type; }
};

// Records as a host fills them: the core space, the whole plug-in (note, port,
// channel and key -1), no cookie unless given.
Event ParamValue(uint32_t time, clap_id id, double value, void* cookie = nullptr, uint32_t flags = 0);
Event ParamMod(uint32_t time, clap_id id, double amount);
Event GestureBegin(uint32_t time, clap_id id);
Event GestureEnd(uint32_t time, clap_id id);
Event NoteOn(uint32_t time, int16_t key, double velocity);

class InputEvents {
 public:
  InputEvents();
  InputEvents(std::initializer_list<Event> events);

  InputEvents(const InputEvents&) = delete;
  InputEvents& operator=(const InputEvents&) = delete;

  const clap_input_events_t* List() const { return &list_; }

  void Add(const Event& e) { events_.push_back(e); }
  void Clear() { events_.clear(); }
  const std::vector<Event>& Events() const { return events_; }
  std::vector<Event>& Events() { return events_; }

  // Orders the events by time as a well-behaved host delivers them. Events at the
  // same sample keep their order, so a gesture begin stays before its value.
  void SortByTime();

  // get answers null for this index, as a host with a broken entry would.
  std::optional<uint32_t> failingIndex;

 private:
  static uint32_t size(const clap_input_events_t* list);
  static const clap_event_header_t* get(const clap_input_events_t* list, uint32_t index);

  clap_input_events_t list_;
  std::vector<Event> events_;
};

class OutputEvents {
 public:
  OutputEvents();

  OutputEvents(const OutputEvents&) = delete;
  OutputEvents& operator=(const OutputEvents&) = delete;

  const clap_output_events_t* List() const { return &list_; }

  // What the plug-in pushed, in order. An event larger than Event keeps its
  // first sizeof(Event) bytes; its header still gives the size pushed.
  const std::vector<Event>& Events() const { return events_; }
  std::vector<Event> OfType(uint16_t type) const;
  void Clear();

  // Pushes answered false: a full list, a null event or one smaller than its header.
  size_t Refused() const { return refused_; }
  // Whether the plug-in pushed in time order, as it must.
  bool InTimeOrder() const;

  // try_push answers false and stores nothing once this many events are held.
  std::optional<size_t> capacity;

 private:
  static bool tryPush(const clap_output_events_t* list, const clap_event_header_t* event);

  clap_output_events_t list_;
  std::vector<Event> events_;
  size_t refused_ = 0;
};

}  // namespace marlin::testhost::clap
