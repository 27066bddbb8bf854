// Quiverline's editor on X11: a fixed 277 × 93 logical panel, scaled as a whole by
// the host's content scale factor, in a child window of the host's window. A 30 ms
// host timer polls the window's input and repaints only when a dial's frame or value
// text changed, or the window was exposed, resized or newly attached.
//
// Every entry point runs on the host's UI thread. Calls out to the host (the timer,
// resize requests, parameter edits) may re-enter and remove the editor, so every step
// after one checks `attached` and the attachment counter and gives up when either moved.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>

#include "pkg/framework/editor/editor.hpp"
#include "plugins/pitch/quiverline/editor/editor_controls.hpp"
#include "plugins/pitch/quiverline/editor/editor_panel.hpp"
#include "plugins/pitch/quiverline/editor/editor_window_linux.hpp"

namespace quiverline {

inline constexpr const char* kX11Platform = "X11EmbedWindowID";

class granularX11 final : public marlin::framework::editor::EditorView,
                          public marlin::framework::editor::EditorInput,
                          public marlin::framework::editor::ScalableEditor,
                          public marlin::framework::editor::NativeWindowEditor {
 public:
  explicit granularX11(const marlin::framework::editor::EditorContext& context);
  ~granularX11() override;

  marlin::errors::Error Attach(marlin::framework::editor::EditorPlatform platform, uintptr_t parent) override;
  marlin::framework::editor::EditorSize InitialSize() override { return target; }
  void Remove() override;
  marlin::errors::Error Resize(marlin::framework::editor::EditorSize next) override;
  bool SupportsPlatform(marlin::framework::editor::EditorPlatform platform) override;

  void OnFocus(bool focused) override;
  bool OnKey(marlin::framework::editor::EditorKey, bool) override { return false; }
  bool OnWheel(float) override { return false; }

  marlin::errors::Error SetScaleFactor(float factor) override;

  // The child window made at Attach.
  uintptr_t NativeWindow() const override { return window ? window->child : 0; }

  // The timer's callback, bound at attach to that attachment's window.
  void tick(const std::shared_ptr<granularX11Window>& bound);
  // Repaints if the panel changed or must be repainted, and presents.
  void draw();

  // Most events one tick handles; the rest wait for the next ticks.
  static constexpr int kEventsPerTick = 128;

  granularControls controls;
  // Shared with a tick in progress, which keeps it alive when the tick removes the editor.
  std::shared_ptr<granularX11Window> window;
  marlin::framework::editor::EditorTimerStop stop;
  // The child's size in physical pixels, and the size wanted at the scale factor.
  marlin::framework::editor::EditorSize size{kPanelWidth, kPanelHeight};
  marlin::framework::editor::EditorSize target{kPanelWidth, kPanelHeight};
  granularPanel painted;
  bool dirty = false;
  std::unique_ptr<uint32_t[]> pixels;

 private:
  // What one event asks of the tick.
  enum class after { next, stop };
  after handle(granularX11Window& w, const xcb_generic_event_t& event);
  // Physical pointer coordinates in the logical panel.
  double logicalX(int16_t x) const { return x * double(kPanelWidth) / size.Width; }
  double logicalY(int16_t y) const { return y * double(kPanelHeight) / size.Height; }
};

// The editor the plug-in class offers (quiverline::EditorFactory).
std::unique_ptr<marlin::framework::editor::EditorView> newEditor(const marlin::framework::editor::EditorContext& context);

}  // namespace quiverline
