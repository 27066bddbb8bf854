// What the test module's editor and the test executable that drives it tell each
// other. As with the processing probe, the executable defines and exports the
// function named kEditorProbeSymbol and the module finds it with dlsym. The editor
// reports every call it gets, and every result of its context operations, through
// that function; the reply says how it answers and what it does meanwhile. Without
// the function the editor refuses to exist.
//
// Only plain records cross, so this header is all the two sides share.
#pragma once

#include <cstdint>

namespace marlin::testplugin {

inline constexpr const char* kEditorProbeSymbol = "marlinTestsEditorProbe";

// The optional faces an editor offers, chosen when it is created.
inline constexpr uint32_t kEditorInput = 1;
inline constexpr uint32_t kEditorScalable = 2;
inline constexpr uint32_t kEditorResizable = 4;

inline constexpr const char* kHostCallText = "host call";

// Reply.stopTimer for the timer whose tick is running.
inline constexpr int32_t kStopTickingTimer = -1;

// One call the editor got, or the result of one context operation it made.
//
// Calls on the editor:
//   "CreateEditor"      (the plug-in class's)
//   "InitialSize"
//   "SupportsPlatform"  text: the platform
//   "Attach"            text: the platform, ints[0]: the parent
//   "Remove"
//   "Resize"            ints[0..1]: width, height
//   "SetScaleFactor"    value: the factor
//   "ConstrainSize"     ints[0..1]: width, height
//   "OnFocus"           ints[0]: focused
//   "OnKey"             ints[0..3]: character, code, modifiers, down
//   "OnWheel"           value: the distance
//   "Tick"              ints[0]: the timer's number
//   "Destroyed"         (the editor's destructor)
// Results, text holding the error's message or "" for success:
//   "StartTimer"        ints[0]: the new timer's number, 0 when it failed; ints[1]: the interval in ns
//   "StopTimer"         ints[0]: the timer's number
//   "RequestResize"     ints[0..1]: width, height
//   "MarkDirty"
// Host calls the processor observes arrive with their method ("IPlugView.attached")
// and kHostCallText as the text.
struct EditorProbeCall {
  const char* method;  // valid during the call
  const char* text;    // valid during the call; never null
  int64_t ints[4];
  double value;
};

// How the editor answers one call. Actions run in this order: stop a timer, start
// one, request a resize, mark dirty; then the call fails or throws as asked.
struct EditorProbeReply {
  bool fail = false;      // an error, false, or "not handled"
  bool raise = false;     // throws out of the call
  uint32_t faces = 0;     // CreateEditor: kEditor* bits
  bool noEditor = false;  // CreateEditor: answer null
  int32_t width = 0;      // InitialSize, ConstrainSize: the answer; requestResize: the size asked for
  int32_t height = 0;
  int32_t stopTimer = 0;      // the number of a timer to stop (called twice), or kStopTickingTimer
  int64_t startTimerNs = 0;   // start a timer with this interval (any value, 0 and below included)...
  bool startTimer = false;    // ...when this is set
  bool nullTick = false;      // with startTimer: pass an empty tick function
  bool requestResize = false;
  bool markDirty = false;
};

using EditorProbe = void (*)(const EditorProbeCall* call, EditorProbeReply* reply);

}  // namespace marlin::testplugin
