// One CLAP plug-in instance: the product's processor behind the framework's driver, the
// host's callbacks and extensions as init found them, and the instance's lifecycle
// state. Each public function is one host call, after the C table's trampoline has
// contained failures; it checks the thread and the state the format assigns to that
// call, says what it refused through the host's log, and answers as the format says.
//
// Threads: [main] is the host's main thread, [audio] its audio thread; the parameter
// flush runs on the audio thread while active and on the main thread otherwise.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clap/clap.h"
#include "clap/description.hpp"
#include "clap/edit_queue.hpp"
#include "pkg/errors/errors.hpp"
#include "pkg/framework/param/parameter.hpp"
#include "pkg/framework/plugin/driver.hpp"

namespace marlin::clap {

class EditorHost;

// The host's extensions this instance uses; each null when the host offers none.
struct HostExtensions {
  const clap_host_thread_check_t* threadCheck = nullptr;
  const clap_host_log_t* log = nullptr;
  const clap_host_params_t* params = nullptr;
  const clap_host_state_t* state = nullptr;
  const clap_host_gui_t* gui = nullptr;
  const clap_host_timer_support_t* timer = nullptr;
};

class Instance {
 public:
  // Within create_plugin, so it calls nothing of the host. Fails when the product
  // makes no usable processor.
  static errors::Result<std::unique_ptr<Instance>> New(const PluginDescription& description,
                                                       const clap_host_t* host);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  const clap_host_t* Host() const { return host_; }
  const HostExtensions& HostExt() const { return ext_; }
  const PluginDescription& Description() const { return *description_; }
  framework::plugin::Driver& Driver() const { return *driver_; }

  // The host's log, or standard error for a host without one. Any thread but the audio
  // thread (the host's log may allocate).
  void Log(clap_log_severity severity, const std::string& message) const;
  // False, with a note in the log, when the host says the call came on another thread.
  // A host without thread-check is trusted.
  bool OnMainThread(const char* call) const;
  bool OnAudioThread(const char* call) const;

  // [main]
  bool Init();
  // [main] Tears down whatever the host left running: processing, activation, editor.
  void Destroy();
  bool Activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames);
  void Deactivate();
  void OnMainThreadCallback();

  // [audio]
  bool StartProcessing();
  void StopProcessing();
  void Reset();
  clap_process_status Process(const clap_process_t* process);

  // params. [main] but Flush.
  uint32_t ParamCount() const;
  bool ParamInfo(uint32_t index, clap_param_info_t* info) const;
  bool ParamValue(clap_id id, double* value) const;
  bool ValueToText(clap_id id, double value, char* out, uint32_t capacity) const;
  bool TextToValue(clap_id id, const char* text, double* value) const;
  void Flush(const clap_input_events_t* in, const clap_output_events_t* out);

  // state. [main]
  bool SaveState(const clap_ostream_t* stream);
  bool LoadState(const clap_istream_t* stream);

  // The editor, or null before the host asked for one. [main]
  EditorHost* Editor() const { return editor_.get(); }
  EditorHost& EnsureEditorHost();

  // The editor's edits. [main] Each value is applied at once; the host hears of it in
  // the next process or flush, which a host that is not processing is asked for.
  errors::Error EditorBegin(uint32_t id);
  errors::Error EditorPerform(uint32_t id, double normalized);
  errors::Error EditorEnd(uint32_t id);
  void MarkDirty() const;

  bool Active() const { return active_.load(std::memory_order_acquire); }
  bool Processing() const { return processing_.load(std::memory_order_acquire); }

 private:
  struct blockHooks;

  Instance() = default;
  // What stop_processing and deactivate undo, as far as each is still due; also for a
  // host that destroys a running instance.
  void endProcessing();
  void endActivation();
  framework::param::Parameter* find(clap_id id) const;
  // add(change) for each of the host's parameter events in a list (normalized, at its
  // offset, in the order given); events of other spaces, other types and unknown
  // parameters are skipped. The driver's way to a block's changes.
  template <typename Add>
  void forEachParameterEvent(const clap_input_events_t* in, Add&& add) const;
  // Pushes what the editor queued, at the block's first sample.
  void sendEditorEdits(const clap_output_events_t* out);
  // A program took effect at offset: the program parameter and every value it changed,
  // as output events there. heard: the events reach the host as its own report of the
  // program, so it needs no rescan for it (not so for a flush on the main thread).
  void reportProgram(const clap_output_events_t* out, int32_t offset, uint32_t frames, bool heard) const;
  bool pushValue(const clap_output_events_t* out, uint32_t time, uint32_t id, double normalized) const;
  // A program the main thread applied (a flush while inactive, the editor) makes the
  // host read every value again, once.
  void announceProgramFromMain();
  void requestFlush() const;

  const PluginDescription* description_ = nullptr;
  const clap_host_t* host_ = nullptr;
  HostExtensions ext_;
  std::unique_ptr<framework::plugin::Driver> driver_;
  // Registration order, as the host lists them.
  std::vector<framework::param::Parameter*> params_;
  bool initialized_ = false;
  std::atomic<bool> active_{false};
  std::atomic<bool> processing_{false};
  uint32_t maxFrames_ = 0;
  EditQueue edits_;
  std::unique_ptr<EditorHost> editor_;
};

}  // namespace marlin::clap
