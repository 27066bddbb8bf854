// The gui extension of one instance: the product's editor embedded as an X11 child of
// the host's window, its parameter reads and edits through the instance, and its ticks
// from the host's timer-support (the editor never runs a thread of its own). Every
// call is the host's main thread; the instance has checked that before it calls here.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "clap/clap.h"
#include "pkg/framework/editor/editor.hpp"

namespace marlin::clap {

class Instance;

class EditorHost {
 public:
  explicit EditorHost(Instance& instance);
  ~EditorHost();
  EditorHost(const EditorHost&) = delete;
  EditorHost& operator=(const EditorHost&) = delete;

  static bool IsAPISupported(const char* api, bool floating);
  // Whether the host can tick an editor: the editor draws and reads its input only in
  // the host's timer callbacks, so without timer-support there is no editor to make.
  static bool HostCanTick(const Instance& instance);
  bool Create(const char* api, bool floating);
  // Removes the editor and stops its timers; a no-op without one.
  void Destroy();
  bool SetScale(double scale);
  bool GetSize(uint32_t* width, uint32_t* height);
  // The editor keeps its size: any other is adjusted to it.
  bool AdjustSize(uint32_t* width, uint32_t* height);
  bool SetSize(uint32_t width, uint32_t height);
  bool SetParent(const clap_window_t* window);
  bool Show();
  bool Hide();
  void OnTimer(clap_id id);
  bool Created() const { return view_ != nullptr; }

 private:
  struct timers;

  std::pair<framework::editor::EditorTimerStop, errors::Error> startTimer(std::chrono::nanoseconds interval,
                                                                          std::function<void()> tick);
  errors::Error requestResize(framework::editor::EditorSize size);

  Instance& instance_;
  std::shared_ptr<timers> timers_;
  std::unique_ptr<framework::editor::EditorView> view_;
  bool attached_ = false;
  // Within SetParent's attach.
  bool attaching_ = false;
};

}  // namespace marlin::clap
