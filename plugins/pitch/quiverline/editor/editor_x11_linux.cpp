/*
 * Connects the dials' behaviour to an X11 child window and the host's timer. Each tick syncs with
 * the server, turns queued X events into presses, moves and gesture ends, and then repaints if
 * something changed. Calls into the host can come back and remove or re-attach the editor, so code
 * that makes such a call compares the window or the attachment counter before going on. Sizes
 * follow a two-step path: SetScaleFactor sets the target and asks the host, and Resize accepts
 * only that target.
 */
#include "plugins/pitch/quiverline/editor/editor_x11_linux.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "pkg/errors/format.hpp"

namespace quiverline {

using marlin::errors::Error;
using marlin::errors::Errorf;
using marlin::framework::editor::EditorPlatform;
using marlin::framework::editor::EditorSize;

namespace {

const Error& ErrInvalidAttachment = marlin::errors::Fixed("invalid Quiverline X11 attachment");
const Error& ErrRemovedDuringTimer = marlin::errors::Fixed("Quiverline X11 editor removed during timer registration");
const Error& ErrRemovedDuringAttach = marlin::errors::Fixed("Quiverline editor removed during X11 attachment");
const Error& ErrParentDestroyed = marlin::errors::Fixed("Quiverline X11 parent destroyed during attachment");
const Error& ErrFixedSize = marlin::errors::Fixed("Quiverline has a fixed logical editor size");
const Error& ErrInvalidScale = marlin::errors::Fixed("invalid Quiverline editor scale");

constexpr auto kTickInterval = std::chrono::milliseconds(30);

// X buttons and modifier state bits.
constexpr uint8_t kLeftButton = 1;
constexpr uint8_t kRightButton = 3;
constexpr uint16_t kShiftMask = 0x1;
constexpr uint16_t kControlMask = 0x4;
constexpr uint16_t kButton1Mask = 0x100;
constexpr uint16_t kButton3Mask = 0x400;
// XEmbed's message that the embedder took the focus away.
constexpr uint32_t kXEmbedFocusOut = 5;

struct freeEvent {
  void operator()(xcb_generic_event_t* e) const { std::free(e); }
};

}  // namespace

granularX11::granularX11(const marlin::framework::editor::EditorContext& context)
    : controls(newGranularControls(context)) {}

std::unique_ptr<marlin::framework::editor::EditorView> newEditor(const marlin::framework::editor::EditorContext& context) {
  return std::make_unique<granularX11>(context);
}

granularX11::~granularX11() { Remove(); }

bool granularX11::SupportsPlatform(EditorPlatform platform) { return platform == kX11Platform; }

Error granularX11::Attach(EditorPlatform platform, uintptr_t parent) {
  if (platform != kX11Platform || parent == 0 || window) return ErrInvalidAttachment;
  auto opened = openGranularX11Window(parent, size);
  if (opened.err) return Errorf("could not open Quiverline X11 editor: %w", {opened.err});

  window = std::move(opened.value);
  pixels.reset();
  dirty = true;
  // Remove raises the counter too, so a changed value after a host call shows that this attachment
  // is over, even if another has begun.
  ++controls.attachment;
  controls.attached = true;
  controls.readControls(true);

  const uint64_t attachment = controls.attachment;
  auto [stopTimer, timerErr] =
      controls.context.StartTimer(kTickInterval, [this, bound = std::weak_ptr<granularX11Window>(window)] {
        if (auto w = bound.lock()) tick(w);
      });
  if (timerErr) {
    // Removes only its own attachment; a newer one made during StartTimer is left alone.
    if (controls.attachment == attachment) Remove();
    return timerErr;
  }
  if (!controls.attached || controls.attachment != attachment) {
    // A Remove that ran inside StartTimer found stop still empty, so the new timer has to be
    // stopped here.
    if (stopTimer) stopTimer();
    return ErrRemovedDuringTimer;
  }
  stop = std::move(stopTimer);

  // A scale factor set while detached is asked for now; a refusal keeps the size the
  // window has, and the attachment stands.
  if (target != size) {
    const EditorSize wanted = target;
    // A returned error is a refusal. The target falls back only if neither the attachment nor the
    // target changed during the call.
    if (controls.context.RequestResize(wanted) && controls.attachment == attachment && target == wanted) {
      target = size;
    }
  }
  if (!controls.attached || controls.attachment != attachment) return ErrRemovedDuringAttach;
  if (!window->alive()) {
    Remove();
    return ErrParentDestroyed;
  }
  draw();
  return {};
}

void granularX11::Remove() {
  if (!window) return;
  // The members are emptied before anything is called, so a nested Remove returns at once and the
  // timer is stopped only once.
  std::shared_ptr<granularX11Window> w = std::move(window);
  marlin::framework::editor::EditorTimerStop s = std::move(stop);
  stop = nullptr;
  controls.attached = false;
  if (s) s();
  w->close();
  ++controls.attachment;
  controls.attached = false;
  // Comes last because ending an edit can call the host, which then finds the editor already
  // detached.
  controls.finish();
}

Error granularX11::Resize(EditorSize next) {
  if (next != target) return ErrFixedSize;
  if (window) {
    // The window goes first: if the server refuses, size and the painted state stay as they were.
    if (Error err = window->resize(next)) return Errorf("could not resize Quiverline X11 editor: %w", {err});
  }
  size = next;
  pixels.reset();
  dirty = true;
  draw();
  return {};
}

Error granularX11::SetScaleFactor(float factor) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
  if (!(factor >= 0.5f && factor <= 8.0f)) return ErrInvalidScale;
  const EditorSize previous = target;
  const uint64_t attachment = controls.attachment;
  // The product in double from the single-precision factor; halves away from zero.
  const double f = factor;
  // A factor of 1.5 gives 415.5 by 139.5 and so 416 by 140. The target is set before the host is
  // asked, because a Resize made from within that request is accepted only if it matches.
  target = {static_cast<int32_t>(std::round(kPanelWidth * f)), static_cast<int32_t>(std::round(kPanelHeight * f))};
  // While detached the target is only remembered; Attach asks for it later.
  if (window && target != size) {
    const EditorSize wanted = target;
    if (Error err = controls.context.RequestResize(wanted)) {
      // Undone only if nothing replaced it during the call, so a newer scale or attachment is not
      // overwritten.
      if (controls.attachment == attachment && target == wanted) target = previous;
      return err;
    }
  }
  return {};
}

void granularX11::OnFocus(bool focused) {
  // Gaining the focus changes nothing; losing it ends a drag, whose button release might never
  // arrive.
  if (focused || !window) return;
  window->endCapture();
  controls.finish();
}

void granularX11::tick(const std::shared_ptr<granularX11Window>& bound) {
  // The ticking flag turns away a tick nested in another, which happens if the host runs its event
  // loop during an edit call. A tick for a replaced window is dropped as well.
  if (bound->ticking || !controls.attached || bound != window) return;
  bound->ticking = true;
  struct untick {
    granularX11Window& w;
    // Clears the flag on every return path. The caller's shared pointer keeps the window alive
    // even after Remove has let go of it.
    ~untick() { w.ticking = false; }
  } done{*bound};

  // Also brings in the events that the loop below takes from the queue.
  if (!bound->sync()) {
    Remove();
    return;
  }
  // The limit keeps a flood of events from holding up the UI thread; the rest wait for the next
  // tick.
  for (int n = 0; n < kEventsPerTick; ++n) {
    // Tested on every turn, since handling the previous event may have removed the editor.
    if (!controls.attached || window != bound) return;
    std::unique_ptr<xcb_generic_event_t, freeEvent> event(bound->poll());
    if (!event) break;
    if (event->response_type == 0) continue;  // an error of an unchecked request
    if (handle(*bound, *event) == after::stop) return;
  }
  // One repaint after the whole batch, so several motions in a tick cost a single image transfer.
  if (window == bound) draw();
}

granularX11::after granularX11::handle(granularX11Window& w, const xcb_generic_event_t& event) {
  // The top bit marks events another client sent; they count like the server's own.
  switch (event.response_type & 0x7F) {
    case XCB_BUTTON_PRESS: {
      const auto& e = reinterpret_cast<const xcb_button_press_event_t&>(event);
      // Presses are ignored while a call to the host is in progress, so no new gesture starts
      // inside it.
      if (controls.notifying || (e.detail != kLeftButton && e.detail != kRightButton)) break;
      granularPress r =
          controls.press(logicalX(e.event_x), logicalY(e.event_y), e.detail == kRightButton, e.state & kControlMask);
      // The press may have called the host, so the window is compared before the grab. A drag that
      // cannot get the pointer is ended, since its release could be missed.
      if (r == pressDragging && controls.attached && window.get() == &w && !w.capture()) controls.finish();
      break;
    }
    case XCB_BUTTON_RELEASE: {
      const auto& e = reinterpret_cast<const xcb_button_release_event_t&>(event);
      if (e.detail != kLeftButton && e.detail != kRightButton) break;
      w.endCapture();
      // Unlike presses and motion, a release is not skipped while notifying: the gesture must not
      // outlive its button.
      controls.finish();
      break;
    }
    case XCB_MOTION_NOTIFY: {
      const auto& e = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
      if (controls.notifying) break;
      controls.move(logicalX(e.event_x), logicalY(e.event_y), e.state & kButton1Mask, e.state & kButton3Mask,
                    e.state & kShiftMask);
      break;
    }
    case XCB_EXPOSE: {
      const auto& e = reinterpret_cast<const xcb_expose_event_t&>(event);
      // The count tells how many exposures of the same series still follow, so only the last one
      // asks for a repaint.
      if (e.count == 0) dirty = true;
      break;
    }
    case XCB_FOCUS_OUT: {
      // A grab's focus change, or the focus moving into a child, keeps a drag going.
      // So does detail Pointer: the focus followed the pointer (PointerRoot) and now
      // goes to an ancestor, as when a host focuses its own window on a click; the
      // embedder's XEMBED_FOCUS_OUT reports a real loss.
      const auto& e = reinterpret_cast<const xcb_focus_out_event_t&>(event);
      if (e.mode == XCB_NOTIFY_MODE_NORMAL && e.detail != XCB_NOTIFY_DETAIL_INFERIOR &&
          e.detail != XCB_NOTIFY_DETAIL_POINTER) {
        OnFocus(false);
      }
      break;
    }
    case XCB_CLIENT_MESSAGE: {
      const auto& e = reinterpret_cast<const xcb_client_message_event_t&>(event);
      // In an XEmbed message the first data item is a timestamp and the second the message code.
      if (e.type == w.embed && e.format == 32 && e.data.data32[1] == kXEmbedFocusOut) OnFocus(false);
      break;
    }
    case XCB_UNMAP_NOTIFY: {
      const auto& e = reinterpret_cast<const xcb_unmap_notify_event_t&>(event);
      // A child that is no longer mapped cannot go on with a drag, so this is treated like a lost
      // focus.
      if (e.window == w.child) OnFocus(false);
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
      if (e.window != w.child) break;
      // The server already destroyed it: close must not destroy it again.
      w.child = 0;
      Remove();
      // Tells tick to leave without reading further events or drawing on the closed window.
      return after::stop;
    }
    default:
      break;
  }
  return after::next;
}

void granularX11::draw() {
  if (!window) return;
  granularPanel state = controls.panel();
  // Equal frames and texts mean an identical picture, so most idle ticks end here; dirty forces a
  // repaint after an exposure or a resize.
  if (!dirty && state == painted) return;
  if (!pixels) pixels = std::make_unique<uint32_t[]>(kPanelPixels);
  state.paint(pixels.get());
  state.paintCaptions(pixels.get());
  painted = std::move(state);
  dirty = false;
  window->present(pixels.get());
}

}  // namespace quiverline
