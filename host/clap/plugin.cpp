/*
 * Drives one plug-in instance through its life: Create, Init, Start, Process, Stop, Destroy.
 * Starting, stopping, resetting and processing run as jobs on the host's audio thread, while
 * set-up and teardown run on the caller's. active_ and processing_ record how far the instance has
 * got, which decides what Stop undoes and where Flush runs.
 */
#include "host/clap/plugin.hpp"

namespace marlin::testhost::clap {

std::unique_ptr<Plugin> Plugin::Create(const clap_plugin_factory_t* factory, Host& host, const char* id) {
  if (!factory || !factory->create_plugin) return nullptr;
  const clap_plugin_t* p = factory->create_plugin(factory, host.Raw(), id);
  if (!p) return nullptr;
  return std::unique_ptr<Plugin>(new Plugin(host, p));
}

Plugin::Plugin(Host& host, const clap_plugin_t* plugin) : host_(host), plugin_(plugin) { host_.Attach(plugin_); }

Plugin::~Plugin() {
  if (Destroyed()) return;
  Stop();
  Destroy();
}

// InitStarting comes first so that host calls made inside init are logged with beforeInit false.
bool Plugin::Init() {
  host_.InitStarting();
  return plugin_->init(plugin_);
}

const void* Plugin::Extension(const char* id) const { return plugin_->get_extension(plugin_, id); }

const clap_plugin_audio_ports_t* Plugin::AudioPorts() const {
  return static_cast<const clap_plugin_audio_ports_t*>(Extension(CLAP_EXT_AUDIO_PORTS));
}

const clap_plugin_params_t* Plugin::Params() const {
  return static_cast<const clap_plugin_params_t*>(Extension(CLAP_EXT_PARAMS));
}

const clap_plugin_state_t* Plugin::State() const {
  return static_cast<const clap_plugin_state_t*>(Extension(CLAP_EXT_STATE));
}

const clap_plugin_latency_t* Plugin::Latency() const {
  return static_cast<const clap_plugin_latency_t*>(Extension(CLAP_EXT_LATENCY));
}

const clap_plugin_render_t* Plugin::Render() const {
  return static_cast<const clap_plugin_render_t*>(Extension(CLAP_EXT_RENDER));
}

const clap_plugin_gui_t* Plugin::Gui() const { return static_cast<const clap_plugin_gui_t*>(Extension(CLAP_EXT_GUI)); }

const clap_plugin_timer_support_t* Plugin::TimerSupport() const {
  return static_cast<const clap_plugin_timer_support_t*>(Extension(CLAP_EXT_TIMER_SUPPORT));
}

const clap_plugin_posix_fd_support_t* Plugin::PosixFdSupport() const {
  return static_cast<const clap_plugin_posix_fd_support_t*>(Extension(CLAP_EXT_POSIX_FD_SUPPORT));
}

bool Plugin::Activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames) {
  bool ok = plugin_->activate(plugin_, sampleRate, minFrames, maxFrames);
  // A refused activate does not clear the flag: a plug-in that was already active still needs its
  // deactivate.
  active_ = active_ || ok;
  return ok;
}

void Plugin::Deactivate() {
  plugin_->deactivate(plugin_);
  active_ = false;
}

// plugin_ is cleared and the host detached, so timers, descriptors and callbacks no longer reach
// the destroyed instance.
void Plugin::Destroy() {
  if (Destroyed()) return;
  plugin_->destroy(plugin_);
  plugin_ = nullptr;
  active_ = processing_ = false;
  host_.Detach();
}

bool Plugin::StartProcessing() {
  bool ok = false;
  // ok is captured by reference, so Run must have finished the job before the flag is read.
  OnAudioThread([&] { ok = plugin_->start_processing(plugin_); });
  processing_ = processing_ || ok;
  return ok;
}

void Plugin::StopProcessing() {
  OnAudioThread([&] { plugin_->stop_processing(plugin_); });
  processing_ = false;
}

void Plugin::Reset() {
  OnAudioThread([&] { plugin_->reset(plugin_); });
}

clap_process_status Plugin::Process(const clap_process_t& process) {
  clap_process_status status = CLAP_PROCESS_ERROR;
  OnAudioThread([&] { status = ProcessHere(process); });
  return status;
}

void Plugin::OnAudioThread(const std::function<void()>& job) { host_.Audio().Run(job); }

// Runs on the calling thread, for a job that is already on the audio thread.
clap_process_status Plugin::ProcessHere(const clap_process_t& process) { return plugin_->process(plugin_, &process); }

// If activate fails, start_processing is not tried. If only start_processing fails, the plug-in
// stays active and Stop will just deactivate it.
bool Plugin::Start(double sampleRate, uint32_t maxFrames) {
  return Activate(sampleRate, 1, maxFrames) && StartProcessing();
}

void Plugin::Stop() {
  if (processing_) StopProcessing();
  if (active_) Deactivate();
}

void Plugin::Flush(const clap_input_events_t* in, const clap_output_events_t* out) {
  const clap_plugin_params_t* params = Params();
  if (!params || !params->flush) return;
  // CLAP wants flush on the audio thread while the plug-in is active and on the main thread
  // otherwise, so with an inactive plug-in Flush must be called from the main thread.
  if (active_) {
    OnAudioThread([&] { params->flush(plugin_, in, out); });
  } else {
    params->flush(plugin_, in, out);
  }
}

// False also covers a plug-in without the state extension or without save.
bool Plugin::Save(OutStream& stream) {
  const clap_plugin_state_t* state = State();
  return state && state->save && state->save(plugin_, stream.Stream());
}

bool Plugin::Load(InStream& stream) {
  const clap_plugin_state_t* state = State();
  return state && state->load && state->load(plugin_, stream.Stream());
}

}  // namespace marlin::testhost::clap
