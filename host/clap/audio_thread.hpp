// The host's audio thread: one worker that runs what it is given, one job at a
// time, while the caller waits. Hosts may run process on any thread as long as
// only one is the audio thread at a time; a worker of its own lets the plug-in's
// thread checks tell it from the main thread.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace marlin::testhost::clap {

class AudioThread {
 public:
  AudioThread();
  // Finishes the job in hand and joins the worker.
  ~AudioThread();

  AudioThread(const AudioThread&) = delete;
  AudioThread& operator=(const AudioThread&) = delete;

  // Runs job on the worker and returns when it is done; an exception it throws is
  // thrown again here. Called from a job, it runs the new job in place.
  void Run(const std::function<void()>& job);

  std::thread::id Id() const { return id_; }

 private:
  void loop();

  std::mutex mu_;
  std::condition_variable cv_;
  const std::function<void()>* job_ = nullptr;
  std::exception_ptr failure_;
  bool done_ = false;
  bool quit_ = false;
  std::thread thread_;
  std::thread::id id_;
};

}  // namespace marlin::testhost::clap
