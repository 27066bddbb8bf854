// Event queues: events kept sorted by offset behind a reader-writer lock, and the
// pair of them (input and output) a process context carries. Each operation holds
// the lock for itself only, so the audio thread never waits longer than one queue
// operation of another thread. Clearing a queue that is already empty, as the
// audio thread does on every call without notes, takes no lock at all.
#pragma once

#include <atomic>
#include <cstddef>
#include <shared_mutex>
#include <vector>

#include "pkg/midi/event.hpp"

namespace marlin::midi {

inline constexpr size_t kDefaultQueueCapacity = 128;

class EventQueue {
 public:
  explicit EventQueue(size_t capacity = kDefaultQueueCapacity);
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // Inserts after every queued event whose offset is less than or equal to the new
  // one's, so equal offsets keep the order of arrival.
  void Add(const Event& e);
  // Appends all queued events, in order, to out (under the read lock).
  std::vector<Event>& AppendAllEvents(std::vector<Event>& out) const;
  // Removes all events, keeping the capacity.
  void Clear();
  // Grows the capacity to at least n, keeping the events.
  void Reserve(size_t n);

  size_t Size() const;
  bool IsEmpty() const { return Size() == 0; }
  size_t Capacity() const;

 private:
  mutable std::shared_mutex mu_;
  std::vector<Event> events_;
  // The number of events, stored under the lock after every change of events_;
  // Clear reads it without the lock.
  std::atomic<size_t> count_{0};
};

class EventBuffer {
 public:
  EventBuffer() = default;

  void ClearAll() {
    inputQueue.Clear();
    outputQueue.Clear();
  }
  void ClearInput() { inputQueue.Clear(); }
  void ClearOutput() { outputQueue.Clear(); }
  void AddInputEvent(const Event& e) { inputQueue.Add(e); }
  void AddOutputEvent(const Event& e) { outputQueue.Add(e); }
  std::vector<Event>& AppendInputEvents(std::vector<Event>& out) const { return inputQueue.AppendAllEvents(out); }
  std::vector<Event>& AppendOutputEvents(std::vector<Event>& out) const { return outputQueue.AppendAllEvents(out); }
  void ReserveOutputEvents(size_t n) { outputQueue.Reserve(n); }

  EventQueue inputQueue;
  EventQueue outputQueue;
};

}  // namespace marlin::midi
