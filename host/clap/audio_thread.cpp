/*
 * Passes one job pointer at a time from a waiting caller to a single worker thread. Run posts the
 * pointer and sleeps until done_; loop takes it, runs it and hands back any exception. One mutex
 * guards the exchange, and one condition variable carries both wake-ups.
 */
#include "host/clap/audio_thread.hpp"

#include <utility>

namespace marlin::testhost::clap {

AudioThread::AudioThread() : thread_([this] { loop(); }) { id_ = thread_.get_id(); }

AudioThread::~AudioThread() {
  {
    std::lock_guard lock(mu_);
    quit_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void AudioThread::Run(const std::function<void()>& job) {
  // A nested Run would otherwise wait for the very worker it occupies.
  if (std::this_thread::get_id() == id_) {
    job();
    return;
  }
  std::unique_lock lock(mu_);
  job_ = &job;
  done_ = false;
  failure_ = nullptr;
  cv_.notify_all();
  cv_.wait(lock, [this] { return done_; });
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void AudioThread::loop() {
  std::unique_lock lock(mu_);
  for (;;) {
    cv_.wait(lock, [this] { return quit_ || job_ != nullptr; });
    // Quitting waits until no job is pending, so a posted one still runs.
    if (job_ == nullptr) return;
    const std::function<void()>* job = std::exchange(job_, nullptr);
    // The job runs unlocked: it may take as long as it likes, and the caller is
    // waiting for done_ anyway.
    lock.unlock();
    std::exception_ptr failure;
    try {
      (*job)();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    failure_ = failure;
    done_ = true;
    cv_.notify_all();
  }
}

}  // namespace marlin::testhost::clap
