// The host a plug-in instance is created with: its clap_host_t and the host
// extensions behind get_extension (thread-check, params, state, latency, log, gui,
// timer-support, posix-fd-support), each one switchable off. Every call the
// plug-in makes is recorded with the thread it came on; timers, watched file
// descriptors and main-thread callbacks run when the test says, in place of a
// real event loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "clap/clap.h"
#include "host/clap/audio_thread.hpp"

namespace marlin::testhost::clap {

// The extensions get_extension answers; all on by default.
struct HostOffers {
  bool threadCheck = true;
  bool params = true;
  bool state = true;
  bool latency = true;
  bool log = true;
  bool gui = true;
  bool timerSupport = true;
  bool posixFdSupport = true;
};

// What the calls that answer bool answer; all true by default. Registrations
// that are refused are not kept.
struct HostAnswers {
  bool registerTimer = true;
  bool registerFd = true;
  bool requestResize = true;
  bool requestShow = true;
  bool requestHide = true;
};

struct HostCall {
  // "get_extension", "request_restart", "request_process", "request_callback",
  // "params.rescan", "params.clear", "params.request_flush", "state.mark_dirty",
  // "latency.changed", "log", "gui.resize_hints_changed", "gui.request_resize",
  // "gui.request_show", "gui.request_hide", "gui.closed", "timer.register",
  // "timer.unregister", "fd.register", "fd.modify", "fd.unregister"
  std::string method;
  uint32_t flags = 0;   // rescan, clear and fd flags; log severity; timer period in ms
  clap_id id = 0;       // clear: the parameter; timer calls: the timer
  int fd = -1;          // fd calls
  uint32_t width = 0;   // request_resize
  uint32_t height = 0;  // request_resize
  bool wasDestroyed = false;  // closed
  std::string text{};   // get_extension: the id asked for; log: the message
  bool answer = false;  // what a call answering bool answered; get_extension: whether it offered one
  bool onMainThread = false;
  bool onAudioThread = false;
  bool beforeInit = false;  // made before the plug-in's init began: from within create_plugin
};

struct HostTimer {
  clap_id id;
  uint32_t periodMs;
};

struct WatchedFd {
  int fd;
  clap_posix_fd_flags_t flags;
};

class Host {
 public:
  // The constructing thread is the main thread.
  explicit Host(HostOffers offers = {});

  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // What create_plugin is given; valid while the Host lives.
  const clap_host_t* Raw() const { return &host_; }

  // Change before the plug-in is created.
  HostOffers offers;
  void SetAnswers(const HostAnswers& answers);

  // Thread identity as is_main_thread and is_audio_thread report it.
  void SetMainThread(std::thread::id id);
  void MarkAudioThread(std::thread::id id);
  void UnmarkAudioThread(std::thread::id id);
  // The host's own audio thread, started on first use and marked as an audio thread.
  AudioThread& Audio();

  // The instance the host serves, set by Plugin: timers, file descriptors and
  // callbacks reach it through its extensions.
  void Attach(const clap_plugin_t* plugin);
  void InitStarting();
  void Detach();

  // Runs inside every recorded call, after it is logged and before it answers, on
  // the thread of the call: a host that reacts at once (reading values again on a
  // rescan, say). Runs without the host's lock held.
  void SetHook(std::function<void(const HostCall&)> hook);

  std::vector<HostCall> Calls() const;
  std::vector<HostCall> CallsOf(std::string_view method) const;
  size_t Count(std::string_view method) const;
  void ClearLog();
  // is_main_thread and is_audio_thread calls so far; not logged one by one.
  size_t ThreadChecks() const;

  // Registered timers, in registration order.
  std::vector<HostTimer> Timers() const;
  // Calls on_timer once for every timer registered when it starts and still
  // registered when its turn comes; returns how many calls it made. Main thread.
  size_t FireTimers();

  std::vector<WatchedFd> Fds() const;
  // Calls on_fd(fd, flags) if fd is watched; returns whether it did. Main thread.
  bool FireFd(int fd, clap_posix_fd_flags_t flags);

  bool CallbackPending() const;
  // Calls on_main_thread once if request_callback was called since the last run
  // (any number of requests make one call, as hosts coalesce them); returns
  // whether it called. Main thread.
  bool RunCallback();

 private:
  static Host* of(const clap_host_t* host) { return static_cast<Host*>(host->host_data); }

  static const void* getExtension(const clap_host_t* host, const char* id);
  static void requestRestart(const clap_host_t* host);
  static void requestProcess(const clap_host_t* host);
  static void requestCallback(const clap_host_t* host);
  static bool isMainThread(const clap_host_t* host);
  static bool isAudioThread(const clap_host_t* host);
  static void paramsRescan(const clap_host_t* host, clap_param_rescan_flags flags);
  static void paramsClear(const clap_host_t* host, clap_id id, clap_param_clear_flags flags);
  static void paramsRequestFlush(const clap_host_t* host);
  static void stateMarkDirty(const clap_host_t* host);
  static void latencyChanged(const clap_host_t* host);
  static void log(const clap_host_t* host, clap_log_severity severity, const char* msg);
  static void guiResizeHintsChanged(const clap_host_t* host);
  static bool guiRequestResize(const clap_host_t* host, uint32_t width, uint32_t height);
  static bool guiRequestShow(const clap_host_t* host);
  static bool guiRequestHide(const clap_host_t* host);
  static void guiClosed(const clap_host_t* host, bool wasDestroyed);
  static bool registerTimer(const clap_host_t* host, uint32_t periodMs, clap_id* timerId);
  static bool unregisterTimer(const clap_host_t* host, clap_id timerId);
  static bool registerFd(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
  static bool modifyFd(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags);
  static bool unregisterFd(const clap_host_t* host, int fd);

  static const clap_host_thread_check_t threadCheckExt;
  static const clap_host_params_t paramsExt;
  static const clap_host_state_t stateExt;
  static const clap_host_latency_t latencyExt;
  static const clap_host_log_t logExt;
  static const clap_host_gui_t guiExt;
  static const clap_host_timer_support_t timerExt;
  static const clap_host_posix_fd_support_t fdExt;

  // Fills in the thread and phase, logs the call and runs the hook.
  void record(HostCall call);
  const clap_plugin_t* plugin() const;

  clap_host_t host_;
  mutable std::mutex mu_;
  HostAnswers answers_;
  std::thread::id mainThread_;
  std::set<std::thread::id> audioThreads_;
  std::unique_ptr<AudioThread> audio_;
  const clap_plugin_t* plugin_ = nullptr;
  bool initStarted_ = false;
  std::function<void(const HostCall&)> hook_;
  std::vector<HostCall> calls_;
  size_t threadChecks_ = 0;
  std::vector<HostTimer> timers_;
  clap_id nextTimer_ = 1;
  std::vector<WatchedFd> fds_;
  bool callbackPending_ = false;
};

}  // namespace marlin::testhost::clap
