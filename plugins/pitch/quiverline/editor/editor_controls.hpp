// The dials' behaviour: each dial's displayed position, and the mouse gestures
// (vertical drags, angle drags, Ctrl+click resets) that become begin, perform and
// end edits of the pitch shifter's parameters. Coordinates are logical panel pixels
// (277 × 93); the window code maps physical pointer positions before calling in.
//
// Everything here runs on the host's UI thread. Values, parameter shapes and the factory
// grain length all come through the editor's context, never from a processor; the
// instance may change values at any time, and the dials follow such changes at the
// next read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "pkg/framework/editor/editor.hpp"
#include "plugins/pitch/quiverline/editor/editor_panel.hpp"
#include "plugins/pitch/quiverline/parameters.hpp"

namespace quiverline {

// The parameter each dial shows and edits, in dial order: the order of dialLeft,
// dialReset and the panel's frames and texts, and of the dial indices a gesture keeps.
inline constexpr std::array<uint32_t, 3> kDialParameter = {kSemitones, kGranularity, kStages};
inline constexpr int kStagesDial = 2;
static_assert(kDialParameter[kStagesDial] == kStages);

// Reset values of a Ctrl+click, plain, in dial order.
inline constexpr std::array<double, 3> dialReset = {4, 20, 4};

// Granularity's dial shows the normalized value raised to 1 / (2√2), which gives the
// short grains most of the sweep; the inverse power turns a position back.
inline constexpr double kGranularityShape = 0.3535533905932738;
inline constexpr double kGranularityUnshape = 2.82842712474619;

// The displayed position of a parameter's normalized value, and back.
double mappedPosition(uint32_t id, double p);
double unmappedPosition(uint32_t id, double p);

// The plain value an angle on a dial's ring stands for: the ring runs from Min at 0°
// (its lower-left end) clockwise to Max at 270° (its lower-right end). Angles past the
// ring's end stand for nothing.
std::optional<double> angleValue(double degrees, double min, double max);

// The pointer's angle around a dial's centre in degrees, in [0, 360): 0 at the ring's
// lower-left end, growing clockwise, 135 straight above, 270 at the lower-right end.
double dialAngle(double x, double y, double centreX, double centreY);

// The value text under a dial. plain is the parameter's plain value; alias is the
// factory grain length, which a Granularity of exactly 1 stands for while it is above 0.
std::string granularCaption(uint32_t id, double plain, double alias);

enum granularPress {
  pressMissed = 0,     // not on a dial
  pressConsumed = 1,   // on a dial, but the editor was removed or the gesture ended meanwhile
  pressDragging = 2,   // a drag started
};

struct granularControls {
  explicit granularControls(marlin::framework::editor::EditorContext ctx);

  // A parameter's normalized value as the instance holds it now, read through the
  // context like every edit is made through it; 0 for one the instance lacks.
  double value(uint32_t id) const;
  // The factory grain length the instance shows; 0 (none) when it reports none.
  double factoryGrain() const;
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

  marlin::framework::editor::EditorContext context;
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

granularControls newGranularControls(const marlin::framework::editor::EditorContext& ctx);

}  // namespace quiverline
