// One plug-in instance driven the way a host drives it: created from the factory
// with a Host, then init, activate, start_processing, process, stop_processing,
// deactivate and destroy, each on the thread the format assigns (audio-thread
// calls go to the host's audio thread). The wrapper keeps the host's view of the
// instance's state, and its destructor takes a live instance down in order.
// Raw() is there for the tests that break the rules on purpose.
#pragma once

#include <functional>
#include <memory>

#include "clap/clap.h"
#include "host/clap/buffers.hpp"
#include "host/clap/host.hpp"
#include "host/clap/streams.hpp"

namespace marlin::testhost::clap {

class Plugin {
 public:
  // create_plugin(host, id) on the factory; null when it refuses. init is not called.
  static std::unique_ptr<Plugin> Create(const clap_plugin_factory_t* factory, Host& host, const char* id);
  // Stops processing, deactivates and destroys, as far as each is still due.
  ~Plugin();

  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  const clap_plugin_t* Raw() const { return plugin_; }
  Host& HostOf() const { return host_; }

  // Main thread.
  bool Init();
  // The plug-in's extension with this id, or null.
  const void* Extension(const char* id) const;
  const clap_plugin_audio_ports_t* AudioPorts() const;
  const clap_plugin_params_t* Params() const;
  const clap_plugin_state_t* State() const;
  const clap_plugin_latency_t* Latency() const;
  const clap_plugin_render_t* Render() const;
  const clap_plugin_gui_t* Gui() const;
  const clap_plugin_timer_support_t* TimerSupport() const;
  const clap_plugin_posix_fd_support_t* PosixFdSupport() const;

  // Main thread.
  bool Activate(double sampleRate = 48000, uint32_t minFrames = 1, uint32_t maxFrames = 512);
  void Deactivate();
  // Destroys now, in whatever state: the wrapper does nothing more afterwards.
  void Destroy();

  // On the host's audio thread.
  bool StartProcessing();
  void StopProcessing();
  void Reset();
  clap_process_status Process(const clap_process_t& process);
  // Runs job on the host's audio thread, where ProcessHere may be called.
  void OnAudioThread(const std::function<void()>& job);
  // process on the calling thread.
  clap_process_status ProcessHere(const clap_process_t& process);

  // activate and start_processing; false if either refused.
  bool Start(double sampleRate = 48000, uint32_t maxFrames = 512);
  // stop_processing and deactivate, as far as each is due.
  void Stop();

  // params.flush on the audio thread while active, else on this (the main) thread.
  void Flush(const clap_input_events_t* in, const clap_output_events_t* out);

  // state.save and state.load on this (the main) thread; false without the extension.
  bool Save(OutStream& stream);
  bool Load(InStream& stream);

  bool Active() const { return active_; }
  bool Processing() const { return processing_; }
  bool Destroyed() const { return plugin_ == nullptr; }

 private:
  Plugin(Host& host, const clap_plugin_t* plugin);

  Host& host_;
  const clap_plugin_t* plugin_;
  bool active_ = false;
  bool processing_ = false;
};

}  // namespace marlin::testhost::clap
