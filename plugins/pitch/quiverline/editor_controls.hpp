// The dials' behaviour: each dial's displayed position, and the mouse gestures
// (vertical drags, angle drags, Ctrl+click resets) that become begin, perform and
// end edits of the pitch shifter's parameters. Coordinates are logical panel pixels
// (277 × 93); the window code maps physical pointer positions before calling in.
//
// Everything here runs on the host's UI thread. Parameter values are read as single
// atomic loads, so the audio thread and the host may change them at any time: the
// dials follow such changes at the next read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "pkg/plugin/editor.hpp"
#include "plugins/pitch/quiverline/editor_panel.hpp"

namespace quiverline {

class processor;

// Reset values of a Ctrl+click, plain, in dial order.
inline constexpr std::array<double, 3> dialReset = {4, 20, 4};

// Granularity's dial shows the normalized value raised to 1 / (2√2), which gives the
// short grains most of the sweep; the inverse power turns a position back.
inline constexpr double kGranularityShape = 0.3535533905932738;
inline constexpr double kGranularityUnshape = 2.82842712474619;

// The displayed position of a normalized value, and back.
double mappedPosition(int id, double p);
double unmappedPosition(int id, double p);

// The plain value an angle on a dial's ring stands for: the ring runs from Min at 0°
// (its lower-left end) clockwise to Max at 270° (its lower-right end). Angles past the
// ring's end stand for nothing.
std::optional<double> angleValue(double degrees, double min, double max);

// The pointer's angle around a dial's centre in degrees, in [0, 360): 0 at the ring's
// lower-left end, growing clockwise, 135 straight above, 270 at the lower-right end.
double dialAngle(double x, double y, double centreX, double centreY);

// The value text under a dial. plain is the parameter's plain value; alias is the
// factory grain length, which a Granularity of exactly 1 stands for while it is above 0.
std::string granularCaption(int id, double plain, double alias);

enum granularPress {
  pressMissed = 0,     // not on a dial
  pressConsumed = 1,   // on a dial, but the editor was removed or the gesture ended meanwhile
  pressDragging = 2,   // a drag started
};

struct granularControls {
  granularControls(processor* p, marlin::plugin::EditorContext ctx);

  // Takes in parameter and program changes; initial reads as at a new program.
  void readControls(bool initial);
  // The frames and value texts of the current values.
  granularPanel panel();
  // A button press at a logical point; right starts an angle drag, control a reset.
  granularPress press(double x, double y, bool right, bool control);
  // Pointer motion with the buttons and Shift as they are now.
  void move(double x, double y, bool left, bool right, bool fine);
  // Ends the gesture and any open edit.
  void finish();

  // The edit protocol: one begin per gesture, performs, one end that never runs
  // inside another call to the host.
  void setDial(int id, double normalized);
  bool edit(int id, double normalized);
  void endEdit(int id);

  processor* proc;
  marlin::plugin::EditorContext context;
  bool attached = false;
  uint64_t attachment = 0;
  int dragID = -1;
  bool rightDrag = false;
  double lastY = 0;
  int editID = -1;
  uint64_t generation = 0;
  bool notifying = false;
  int pendingEnd = -1;
  std::array<double, 3> observed{};
  std::array<double, 3> positions{};
  double program = 0;

 private:
  // Clears notifying and sends an end of edit deferred while it was set.
  void endNotifying();
};

granularControls newGranularControls(processor* p, const marlin::plugin::EditorContext& ctx);

}  // namespace quiverline
