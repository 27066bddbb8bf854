/*
 * Serves a plug-in through static C callbacks that recover their Host from host_data, touch its
 * state under mu_ (offers aside) and hand a filled HostCall to record, which logs it and runs the
 * hook. The two thread checks bypass record and are only counted. In the other direction,
 * FireTimers, FireFd and RunCallback call into the attached plug-in. Those calls and the hook run
 * with mu_ released, because they may lead straight back into a callback that locks it, and
 * std::mutex is not recursive.
 */
#include "host/clap/host.hpp"

#include <algorithm>
#include <cstring>

namespace marlin::testhost::clap {

// These tables are filled by position, so the functions must stand in the field order of the CLAP
// structs. They are shared by every Host: getExtension hands out their addresses, and the
// clap_host_t argument of a call tells which Host is meant.
const clap_host_thread_check_t Host::threadCheckExt = {&Host::isMainThread, &Host::isAudioThread};
const clap_host_params_t Host::paramsExt = {&Host::paramsRescan, &Host::paramsClear, &Host::paramsRequestFlush};
const clap_host_state_t Host::stateExt = {&Host::stateMarkDirty};
const clap_host_latency_t Host::latencyExt = {&Host::latencyChanged};
const clap_host_log_t Host::logExt = {&Host::log};
const clap_host_gui_t Host::guiExt = {&Host::guiResizeHintsChanged, &Host::guiRequestResize, &Host::guiRequestShow,
                                      &Host::guiRequestHide, &Host::guiClosed};
const clap_host_timer_support_t Host::timerExt = {&Host::registerTimer, &Host::unregisterTimer};
const clap_host_posix_fd_support_t Host::fdExt = {&Host::registerFd, &Host::modifyFd, &Host::unregisterFd};

// host_ keeps this as host_data, which of() casts back, so the object must stay at one address;
// calls made through a copied host_ would land in the original.
Host::Host(HostOffers o)
    : offers(o),
      host_{CLAP_VERSION_INIT,
            this,
            "Quiverline test host",
            "Hollowmere",
            "",
            "1.0.0",
            &Host::getExtension,
            &Host::requestRestart,
            &Host::requestProcess,
            &Host::requestCallback},
      mainThread_(std::this_thread::get_id()) {}

void Host::SetAnswers(const HostAnswers& answers) {
  std::lock_guard lock(mu_);
  answers_ = answers;
}

void Host::SetMainThread(std::thread::id id) {
  std::lock_guard lock(mu_);
  mainThread_ = id;
}

void Host::MarkAudioThread(std::thread::id id) {
  std::lock_guard lock(mu_);
  audioThreads_.insert(id);
}

void Host::UnmarkAudioThread(std::thread::id id) {
  std::lock_guard lock(mu_);
  audioThreads_.erase(id);
}

// mu_ is held across the creation so that two first callers share one thread. The id is entered
// before the reference is returned, so the first job given to the thread already passes
// is_audio_thread.
AudioThread& Host::Audio() {
  std::lock_guard lock(mu_);
  if (!audio_) {
    audio_ = std::make_unique<AudioThread>();
    audioThreads_.insert(audio_->Id());
  }
  return *audio_;
}

void Host::Attach(const clap_plugin_t* plugin) {
  std::lock_guard lock(mu_);
  plugin_ = plugin;
  initStarted_ = false;
}

void Host::InitStarting() {
  std::lock_guard lock(mu_);
  initStarted_ = true;
}

// From here FireTimers returns 0, and FireFd and RunCallback return false. The log, timers and
// watched descriptors stay, so they can still be read after the plug-in is gone.
void Host::Detach() {
  std::lock_guard lock(mu_);
  plugin_ = nullptr;
}

// An empty function switches the hook off, since record tests it before calling.
void Host::SetHook(std::function<void(const HostCall&)> hook) {
  std::lock_guard lock(mu_);
  hook_ = std::move(hook);
}

std::vector<HostCall> Host::Calls() const {
  std::lock_guard lock(mu_);
  return calls_;
}

std::vector<HostCall> Host::CallsOf(std::string_view method) const {
  std::lock_guard lock(mu_);
  std::vector<HostCall> out;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
               [&](const HostCall& c) { return c.method == method; });
  return out;
}

size_t Host::Count(std::string_view method) const {
  std::lock_guard lock(mu_);
  return static_cast<size_t>(
      std::count_if(calls_.begin(), calls_.end(), [&](const HostCall& c) { return c.method == method; }));
}

void Host::ClearLog() {
  std::lock_guard lock(mu_);
  calls_.clear();
  threadChecks_ = 0;
}

size_t Host::ThreadChecks() const {
  std::lock_guard lock(mu_);
  return threadChecks_;
}

std::vector<HostTimer> Host::Timers() const {
  std::lock_guard lock(mu_);
  return timers_;
}

// Walks a copy of the timers, because on_timer may register or unregister and so change timers_
// during the loop. With timers 1, 2 and 3, if 1's on_timer unregisters 2 and registers 4, the
// round calls 1 and 3 and returns 2; 4 waits for the next round. Periods play no part.
size_t Host::FireTimers() {
  const clap_plugin_t* p = plugin();
  if (!p) return 0;
  auto* ext = static_cast<const clap_plugin_timer_support_t*>(p->get_extension(p, CLAP_EXT_TIMER_SUPPORT));
  if (!ext || !ext->on_timer) return 0;
  size_t fired = 0;
  for (const HostTimer& t : Timers()) {
    {
      std::lock_guard lock(mu_);
      // An earlier on_timer in this round may have unregistered it.
      if (std::none_of(timers_.begin(), timers_.end(), [&](const HostTimer& u) { return u.id == t.id; })) continue;
    }
    ext->on_timer(p, t.id);
    fired++;
  }
  return fired;
}

std::vector<WatchedFd> Host::Fds() const {
  std::lock_guard lock(mu_);
  return fds_;
}

// flags reach on_fd as given and are not compared with those the descriptor was registered with.
bool Host::FireFd(int fd, clap_posix_fd_flags_t flags) {
  const clap_plugin_t* p = plugin();
  if (!p) return false;
  {
    std::lock_guard lock(mu_);
    if (std::none_of(fds_.begin(), fds_.end(), [&](const WatchedFd& w) { return w.fd == fd; })) return false;
  }
  auto* ext = static_cast<const clap_plugin_posix_fd_support_t*>(p->get_extension(p, CLAP_EXT_POSIX_FD_SUPPORT));
  if (!ext || !ext->on_fd) return false;
  ext->on_fd(p, fd, flags);
  return true;
}

bool Host::CallbackPending() const {
  std::lock_guard lock(mu_);
  return callbackPending_;
}

// Without an attached plug-in a pending request stays pending.
bool Host::RunCallback() {
  const clap_plugin_t* p;
  {
    std::lock_guard lock(mu_);
    if (!callbackPending_ || !plugin_) return false;
    // Cleared before the call, so a request_callback made inside on_main_thread sets it again and
    // the next RunCallback serves it. Clearing afterwards would lose that request.
    callbackPending_ = false;
    p = plugin_;
  }
  p->on_main_thread(p);
  return true;
}

// The thread answers are judged at the moment of the call, so a later SetMainThread or
// MarkAudioThread does not alter entries. The hook is copied out under the lock, so it may itself
// call SetHook: the copy keeps running while hook_ is replaced.
void Host::record(HostCall call) {
  std::function<void(const HostCall&)> hook;
  {
    std::lock_guard lock(mu_);
    auto self = std::this_thread::get_id();
    call.onMainThread = self == mainThread_;
    call.onAudioThread = audioThreads_.count(self) > 0;
    call.beforeInit = !initStarted_;
    calls_.push_back(call);
    hook = hook_;
  }
  if (hook) hook(call);
}

const clap_plugin_t* Host::plugin() const {
  std::lock_guard lock(mu_);
  return plugin_;
}

// An id that is null, unknown or switched off in offers answers null, and the request is logged
// either way. Ids are compared by content, since the plug-in's string need not share an address
// with the host's.
const void* Host::getExtension(const clap_host_t* host, const char* id) {
  Host* h = of(host);
  const void* ext = nullptr;
  if (id) {
    const HostOffers& o = h->offers;
    const struct {
      const char* id;
      bool offered;
      const void* ext;
    } table[] = {
        {CLAP_EXT_THREAD_CHECK, o.threadCheck, &threadCheckExt}, {CLAP_EXT_PARAMS, o.params, &paramsExt},
        {CLAP_EXT_STATE, o.state, &stateExt},                    {CLAP_EXT_LATENCY, o.latency, &latencyExt},
        {CLAP_EXT_LOG, o.log, &logExt},                          {CLAP_EXT_GUI, o.gui, &guiExt},
        {CLAP_EXT_TIMER_SUPPORT, o.timerSupport, &timerExt},     {CLAP_EXT_POSIX_FD_SUPPORT, o.posixFdSupport, &fdExt},
    };
    for (const auto& e : table) {
      if (e.offered && std::strcmp(id, e.id) == 0) ext = e.ext;
    }
  }
  HostCall call{"get_extension"};
  call.text = id ? id : "(null)";
  call.answer = ext != nullptr;
  h->record(call);
  return ext;
}

void Host::requestRestart(const clap_host_t* host) { of(host)->record({"request_restart"}); }

void Host::requestProcess(const clap_host_t* host) { of(host)->record({"request_process"}); }

// The flag is set before record so that the hook already sees CallbackPending answer true.
void Host::requestCallback(const clap_host_t* host) {
  Host* h = of(host);
  {
    std::lock_guard lock(h->mu_);
    h->callbackPending_ = true;
  }
  h->record({"request_callback"});
}

bool Host::isMainThread(const clap_host_t* host) {
  Host* h = of(host);
  std::lock_guard lock(h->mu_);
  h->threadChecks_++;
  return std::this_thread::get_id() == h->mainThread_;
}

bool Host::isAudioThread(const clap_host_t* host) {
  Host* h = of(host);
  std::lock_guard lock(h->mu_);
  h->threadChecks_++;
  return h->audioThreads_.count(std::this_thread::get_id()) > 0;
}

void Host::paramsRescan(const clap_host_t* host, clap_param_rescan_flags flags) {
  HostCall call{"params.rescan"};
  call.flags = flags;
  of(host)->record(call);
}

void Host::paramsClear(const clap_host_t* host, clap_id id, clap_param_clear_flags flags) {
  HostCall call{"params.clear"};
  call.id = id;
  call.flags = flags;
  of(host)->record(call);
}

void Host::paramsRequestFlush(const clap_host_t* host) { of(host)->record({"params.request_flush"}); }

void Host::stateMarkDirty(const clap_host_t* host) { of(host)->record({"state.mark_dirty"}); }

void Host::latencyChanged(const clap_host_t* host) { of(host)->record({"latency.changed"}); }

void Host::log(const clap_host_t* host, clap_log_severity severity, const char* msg) {
  HostCall call{"log"};
  call.flags = static_cast<uint32_t>(severity);
  call.text = msg ? msg : "(null)";
  of(host)->record(call);
}

void Host::guiResizeHintsChanged(const clap_host_t* host) { of(host)->record({"gui.resize_hints_changed"}); }

// The size asked for is logged whatever the answer. The answer is read in its own block because
// record locks mu_ again; the callbacks below that do both follow the same pattern.
bool Host::guiRequestResize(const clap_host_t* host, uint32_t width, uint32_t height) {
  Host* h = of(host);
  HostCall call{"gui.request_resize"};
  call.width = width;
  call.height = height;
  {
    std::lock_guard lock(h->mu_);
    call.answer = h->answers_.requestResize;
  }
  h->record(call);
  return call.answer;
}

bool Host::guiRequestShow(const clap_host_t* host) {
  Host* h = of(host);
  HostCall call{"gui.request_show"};
  {
    std::lock_guard lock(h->mu_);
    call.answer = h->answers_.requestShow;
  }
  h->record(call);
  return call.answer;
}

bool Host::guiRequestHide(const clap_host_t* host) {
  Host* h = of(host);
  HostCall call{"gui.request_hide"};
  {
    std::lock_guard lock(h->mu_);
    call.answer = h->answers_.requestHide;
  }
  h->record(call);
  return call.answer;
}

void Host::guiClosed(const clap_host_t* host, bool wasDestroyed) {
  HostCall call{"gui.closed"};
  call.wasDestroyed = wasDestroyed;
  of(host)->record(call);
}

// Ids count up from 1 and are not handed back: after timer 1 is unregistered the next one is 2, so
// a stale id does not hit a newer timer. A refusal, by answers_ or a null timerId, uses up no id,
// leaves *timerId unwritten and logs id 0.
bool Host::registerTimer(const clap_host_t* host, uint32_t periodMs, clap_id* timerId) {
  Host* h = of(host);
  HostCall call{"timer.register"};
  call.flags = periodMs;
  {
    std::lock_guard lock(h->mu_);
    call.answer = h->answers_.registerTimer && timerId != nullptr;
    if (call.answer) {
      call.id = *timerId = h->nextTimer_++;
      h->timers_.push_back({call.id, periodMs});
    }
  }
  h->record(call);
  return call.answer;
}

// An unknown id, such as one unregistered twice, answers false and is still logged.
bool Host::unregisterTimer(const clap_host_t* host, clap_id timerId) {
  Host* h = of(host);
  HostCall call{"timer.unregister"};
  call.id = timerId;
  {
    std::lock_guard lock(h->mu_);
    auto it = std::find_if(h->timers_.begin(), h->timers_.end(), [&](const HostTimer& t) { return t.id == timerId; });
    call.answer = it != h->timers_.end();
    if (call.answer) h->timers_.erase(it);
  }
  h->record(call);
  return call.answer;
}

// A descriptor is watched at most once. Registering 5 a second time answers false and keeps the
// first flags; changing them is modifyFd's job. A negative fd is refused too.
bool Host::registerFd(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags) {
  Host* h = of(host);
  HostCall call{"fd.register"};
  call.fd = fd;
  call.flags = flags;
  {
    std::lock_guard lock(h->mu_);
    bool known = std::any_of(h->fds_.begin(), h->fds_.end(), [&](const WatchedFd& w) { return w.fd == fd; });
    call.answer = h->answers_.registerFd && fd >= 0 && !known;
    if (call.answer) h->fds_.push_back({fd, flags});
  }
  h->record(call);
  return call.answer;
}

bool Host::modifyFd(const clap_host_t* host, int fd, clap_posix_fd_flags_t flags) {
  Host* h = of(host);
  HostCall call{"fd.modify"};
  call.fd = fd;
  call.flags = flags;
  {
    std::lock_guard lock(h->mu_);
    auto it = std::find_if(h->fds_.begin(), h->fds_.end(), [&](const WatchedFd& w) { return w.fd == fd; });
    call.answer = it != h->fds_.end();
    if (call.answer) it->flags = flags;
  }
  h->record(call);
  return call.answer;
}

// Once erased, the same number can be registered again, which matters since the system reuses
// descriptor numbers.
bool Host::unregisterFd(const clap_host_t* host, int fd) {
  Host* h = of(host);
  HostCall call{"fd.unregister"};
  call.fd = fd;
  {
    std::lock_guard lock(h->mu_);
    auto it = std::find_if(h->fds_.begin(), h->fds_.end(), [&](const WatchedFd& w) { return w.fd == fd; });
    call.answer = it != h->fds_.end();
    if (call.answer) h->fds_.erase(it);
  }
  h->record(call);
  return call.answer;
}

}  // namespace marlin::testhost::clap
