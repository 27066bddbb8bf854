#include "pkg/midi/queue.hpp"

#include <algorithm>
#include <mutex>

namespace marlin::midi {

EventQueue::EventQueue(size_t capacity) { events_.reserve(capacity); }

void EventQueue::Add(const Event& e) {
  std::unique_lock lock(mu_);
  auto at = std::upper_bound(events_.begin(), events_.end(), e.Offset,
                             [](int32_t offset, const Event& queued) { return offset < queued.Offset; });
  events_.insert(at, e);
  count_.store(events_.size(), std::memory_order_release);
}

std::vector<Event>& EventQueue::AppendAllEvents(std::vector<Event>& out) const {
  std::shared_lock lock(mu_);
  out.insert(out.end(), events_.begin(), events_.end());
  return out;
}

void EventQueue::Clear() {
  // Seen empty, the queue is left as it is: the same as a Clear that took the lock
  // just before any Add that is under way on another thread.
  if (count_.load(std::memory_order_acquire) == 0) return;
  std::unique_lock lock(mu_);
  events_.clear();
  count_.store(0, std::memory_order_release);
}

void EventQueue::Reserve(size_t n) {
  std::unique_lock lock(mu_);
  if (events_.capacity() < n) events_.reserve(n);
}

size_t EventQueue::Size() const {
  std::shared_lock lock(mu_);
  return events_.size();
}

size_t EventQueue::Capacity() const {
  std::shared_lock lock(mu_);
  return events_.capacity();
}

}  // namespace marlin::midi
