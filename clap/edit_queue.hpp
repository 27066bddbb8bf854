// The editor's edits on their way to the host. The editor runs on the main thread and
// applies each value through the driver at once; the host hears of them as output
// events, which only a process or flush call can carry. This ring takes them from the
// main thread to whichever thread drains it next (the audio thread while active, the
// main thread's own flush otherwise): one producer, one consumer, no lock, no
// allocation after construction.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace marlin::clap {

struct Edit {
  enum class Kind : uint8_t { Begin, Value, End };
  Kind kind = Kind::Value;
  uint32_t id = 0;
  double normalized = 0;
};

class EditQueue {
 public:
  // Main thread. False when full: the edit is dropped, and the host learns the value
  // only from its next read of the parameter.
  bool Push(const Edit& e) {
    const size_t head = head_.load(std::memory_order_relaxed);
    const size_t next = (head + 1) % kCapacity;
    if (next == tail_.load(std::memory_order_acquire)) return false;
    ring_[head] = e;
    head_.store(next, std::memory_order_release);
    return true;
  }

  // The draining thread: f(edit) for every edit queued, in order, until f answers
  // false (the host's list is full): that edit and the rest stay for the next call.
  template <typename F>
  void Drain(F&& f) {
    size_t tail = tail_.load(std::memory_order_relaxed);
    const size_t head = head_.load(std::memory_order_acquire);
    while (tail != head) {
      if (!f(ring_[tail])) break;
      tail = (tail + 1) % kCapacity;
    }
    tail_.store(tail, std::memory_order_release);
  }

  bool Empty() const { return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire); }

 private:
  // A drag at the editor's tick rate queues a few dozen values between two blocks.
  static constexpr size_t kCapacity = 1024;
  std::array<Edit, kCapacity> ring_{};
  std::atomic<size_t> head_{0};
  std::atomic<size_t> tail_{0};
};

}  // namespace marlin::clap
