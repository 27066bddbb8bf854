// What a plug-in's editor implements and what it gets from its instance, whatever the
// plug-in format: each format adapter implements EditorParameters and fills an
// EditorContext; the editor sees nothing else of its host, its processor included. The
// optional interfaces (EditorInput, ScalableEditor, ResizableEditor, NativeWindowEditor)
// are found by cross-cast on the editor object at each call, never cached, so an editor
// may offer them or not as it pleases.
//
// Every call on these interfaces comes from the host's UI thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/param/parameter.hpp"

namespace marlin::framework::editor {

// The window-system type exactly as the host passed it ("X11EmbedWindowID").
using EditorPlatform = std::string_view;

struct EditorSize {
  int32_t Width = 0;
  int32_t Height = 0;
  friend bool operator==(const EditorSize&, const EditorSize&) = default;
};

// A key as the host reports it: UTF-16 unit, virtual key code and modifier bits.
struct EditorKey {
  uint16_t Character = 0;
  int16_t Code = 0;
  int16_t Modifiers = 0;
};

class EditorView {
 public:
  virtual ~EditorView() = default;
  // UI thread. parent is the host's native window handle.
  virtual errors::Error Attach(EditorPlatform platform, uintptr_t parent) = 0;
  // UI thread. The size the view starts at, in physical pixels.
  virtual EditorSize InitialSize() = 0;
  // UI thread. Tears the attachment down; a no-op when not attached.
  virtual void Remove() = 0;
  // UI thread. The host's onSize.
  virtual errors::Error Resize(EditorSize size) = 0;
  // UI thread.
  virtual bool SupportsPlatform(EditorPlatform platform) = 0;
};

class EditorInput {
 public:
  virtual ~EditorInput() = default;
  // UI thread, only while attached.
  virtual void OnFocus(bool focused) = 0;
  // UI thread, only while attached. True when handled.
  virtual bool OnKey(EditorKey key, bool down) = 0;
  // UI thread, only while attached. True when handled.
  virtual bool OnWheel(float distance) = 0;
};

class ScalableEditor {
 public:
  virtual ~ScalableEditor() = default;
  // UI thread. The host's content scale factor.
  virtual errors::Error SetScaleFactor(float factor) = 0;
};

class ResizableEditor {
 public:
  virtual ~ResizableEditor() = default;
  // UI thread. The nearest size the editor accepts.
  virtual EditorSize ConstrainSize(EditorSize size) = 0;
};

class NativeWindowEditor {
 public:
  virtual ~NativeWindowEditor() = default;
  // UI thread. The native window the editor made inside its parent at Attach (an X11
  // window ID), for the formats that hand the host the plug-in's own widget; 0 while
  // not attached.
  virtual uintptr_t NativeWindow() const = 0;
};

// A parameter's fixed shape as an editor may use it: its range, its steps and the
// conversions between normalized and plain values, which are the parameter's own, so an
// editor computes what the processor computes bit for bit. It never carries the value:
// read that with EditorParameters::Normalized. Valid while the instance that answered it
// lives, which the editor's context guarantees.
class ParameterShape {
 public:
  explicit ParameterShape(const param::Parameter& p) : p_(&p) {}

  double Min() const { return p_->Min(); }
  double Max() const { return p_->Max(); }
  // 0 or less: continuous; n > 0: the plain values Min, Min + 1, ..., Min + n.
  int32_t StepCount() const { return p_->StepCount(); }
  double Normalize(double plain) const { return p_->Normalize(plain); }
  double Denormalize(double normalized) const { return p_->Denormalize(normalized); }

 private:
  const param::Parameter* p_;
};

// Ends a timer in the host; calling it again does nothing.
using EditorTimerStop = std::function<void()>;

// The editor's one way to its instance's parameters, both to read them and to edit
// them; the format adapter reports the edits to its host as the user's. Values are
// normalized. An ID the instance does not have answers (0, false), no shape, and fails
// the edits.
class EditorParameters {
 public:
  virtual ~EditorParameters() = default;
  // UI thread. (value, found)
  virtual std::pair<double, bool> Normalized(uint32_t id) const = 0;
  // UI thread. The parameter's range, steps and conversions.
  virtual std::optional<ParameterShape> Shape(uint32_t id) const = 0;
  // UI thread. A read-only value the instance shows but no host parameter carries, one
  // that only its processor knows (framework::plugin::DisplayValueProvider), by the ID
  // the product gave it: (value, found).
  virtual std::pair<double, bool> DisplayValue(uint32_t id) const = 0;
  // UI thread. One begin per gesture, any number of performs, one end.
  virtual errors::Error BeginEdit(uint32_t id) const = 0;
  virtual errors::Error PerformEdit(uint32_t id, double normalized) const = 0;
  virtual errors::Error EndEdit(uint32_t id) const = 0;
};

// What an editor gets from its instance, copied into the editor at creation. An
// operation whose function (or parameters) is absent fails with
// errors::ErrNotImplemented; a read of absent parameters finds nothing.
struct EditorContext {
  using ResizeFunc = std::function<errors::Error(EditorSize)>;
  using TimerFunc =
      std::function<std::pair<EditorTimerStop, errors::Error>(std::chrono::nanoseconds, std::function<void()>)>;
  using DirtyFunc = std::function<errors::Error()>;

  std::shared_ptr<const EditorParameters> parameters;
  ResizeFunc resize;
  TimerFunc startTimer;
  DirtyFunc markDirty;

  // The parameter operations of EditorParameters.
  std::pair<double, bool> Normalized(uint32_t id) const;
  std::optional<ParameterShape> Shape(uint32_t id) const;
  std::pair<double, bool> DisplayValue(uint32_t id) const;
  errors::Error BeginEdit(uint32_t id) const;
  errors::Error PerformEdit(uint32_t id, double normalized) const;
  errors::Error EndEdit(uint32_t id) const;

  // Asks the host to resize the view; the host confirms through Resize.
  errors::Error RequestResize(EditorSize size) const;
  // Starts a repeating call of tick on the host's run loop (UI thread).
  std::pair<EditorTimerStop, errors::Error> StartTimer(std::chrono::nanoseconds interval,
                                                       std::function<void()> tick) const;
  // Asks the host to mark the project as changed.
  errors::Error MarkDirty() const;
};

}  // namespace marlin::framework::editor
