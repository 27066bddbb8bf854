#include "plugins/pitch/quiverline/editor_controls.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "plugins/pitch/quiverline/processor.hpp"

namespace quiverline {

namespace {

// Half to even, as every value shown on the panel is rounded; nearbyint honours the
// default rounding mode, which is to-nearest-even.
double roundHalfEven(double x) { return std::nearbyint(x); }

double single(double x) { return static_cast<double>(static_cast<float>(x)); }

// NaN compares unequal to everything, itself included, so a NaN that was seen is
// taken in again: the dial is never left showing a value the parameter lost.
bool differs(double a, double b) { return !(a == b); }

// to_chars with a precision writes as printf's %.Ng does in the "C" locale (shortest
// of fixed and exponent form, trailing zeros dropped, exact ties to even) whatever
// locale the host set for the process. The texts are short enough for std::string's
// inline buffer, so a repaint check allocates nothing.
std::string general(double v, int digits) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, digits);
  return std::string(buf, res.ptr);
}

// Values are shown to two decimals; the formats' significant digits then trim them.
double hundredths(double v) { return roundHalfEven(v * 100) / 100; }

}  // namespace

double mappedPosition(int id, double p) { return id == kGranularity ? std::pow(p, kGranularityShape) : p; }

double unmappedPosition(int id, double p) { return id == kGranularity ? std::pow(p, kGranularityUnshape) : p; }

std::optional<double> angleValue(double degrees, double min, double max) {
  if (!(degrees >= 0 && degrees <= 270)) return std::nullopt;
  return min + (max - min) * (degrees / 270);
}

double dialAngle(double x, double y, double centreX, double centreY) {
  // atan2(dx, -dy) is 0 straight up and grows clockwise on screen (y grows downward);
  // the ring's lower-left end lies 225° clockwise from straight up. fmod keeps the
  // dividend's sign, which the + 720 keeps positive.
  return std::fmod(std::atan2(x - centreX, centreY - y) * 57.29577951308232 - 225 + 720, 360);
}

std::string granularCaption(int id, double plain, double alias) {
  switch (id) {
    case kSemitones: {
      double v = hundredths(plain);
      if (v == 0) return "0";  // -0 too
      return general(v, 2);
    }
    case kGranularity: {
      double v = plain == 1 && alias > 0 ? alias : plain;
      return general(hundredths(v), 4) + " ms";
    }
    default: {
      char buf[32];
      auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(roundHalfEven(plain)));
      return std::string(buf, res.ptr);
    }
  }
}

granularControls::granularControls(processor* p, marlin::plugin::EditorContext ctx)
    : proc(p), context(std::move(ctx)) {}

granularControls newGranularControls(processor* p, const marlin::plugin::EditorContext& ctx) {
  return granularControls(p, ctx);
}

void granularControls::readControls(bool initial) {
  auto [prog, found] = context.Parameters.Normalized(kProgram);
  if (!found) prog = 0;
  bool newProgram = initial || differs(prog, program);
  program = prog;
  for (int i = 0; i < 3; ++i) {
    double v = proc->Control(static_cast<uint32_t>(i)).GetNormalized();
    if (newProgram || differs(v, observed[i])) observed[i] = positions[i] = v;
  }
  // The last factory program stores Stages 4 with a grain made for 4.5 stages; its
  // dial sits between the two so that the panel shows the program as designed.
  if (newProgram && prog == 1.0 && proc->FactoryGrainLength() == 0.62) {
    const auto& stages = proc->Control(kStages);
    if (positions[2] == stages.Normalize(4)) positions[2] = stages.Normalize(4.5);
  }
}

granularPanel granularControls::panel() {
  readControls(false);
  granularPanel out;
  double alias = proc->FactoryGrainLength();
  for (int i = 0; i < 3; ++i) {
    const auto& p = proc->Control(static_cast<uint32_t>(i));
    double frame = std::trunc(mappedPosition(i, positions[i]) * kDialFrames);
    out.frames[i] = frame > 0 ? static_cast<int32_t>(std::min(frame, double(kDialFrames - 1))) : 0;
    out.values[i] = granularCaption(i, p.Denormalize(p.GetNormalized()), alias);
  }
  return out;
}

granularPress granularControls::press(double x, double y, bool right, bool control) {
  if (y < kDialTop || y >= kDialTop + kDialSize) return pressMissed;
  int hit = -1;
  for (int i = 0; i < 3; ++i) {
    if (x >= dialLeft[i] && x < dialLeft[i] + kDialSize) {
      hit = i;
      break;
    }
  }
  if (hit < 0) return pressMissed;

  // Each step that may call the host checks afterwards whether the host removed the
  // editor (attachment) or ended the gesture (generation) in the meantime.
  uint64_t attach = attachment;
  finish();
  if (attachment != attach) return pressConsumed;
  readControls(false);
  if (control) {
    uint64_t gen = generation;
    const auto& p = proc->Control(static_cast<uint32_t>(hit));
    setDial(hit, p.Normalize(dialReset[hit]));
    if (attachment != attach || generation != gen) return pressConsumed;
    finish();
    if (attachment != attach) return pressConsumed;
  }
  dragID = hit;
  rightDrag = right;
  lastY = y;
  return pressDragging;
}

void granularControls::move(double x, double y, bool left, bool right, bool fine) {
  if (dragID < 0) return;
  readControls(false);
  int id = dragID;
  const auto& p = proc->Control(static_cast<uint32_t>(id));
  if (rightDrag) {
    if (!right) return;
    double angle = dialAngle(x, y, dialLeft[id] + kDialSize / 2, kDialTop + kDialSize / 2);
    std::optional<double> value = angleValue(angle, p.Min(), p.Max());
    if (value && *value >= p.Min() && *value <= p.Max()) setDial(id, p.Normalize(single(*value)));
    return;
  }
  if (!left) return;
  // A full sweep is 400 logical pixels, ten times that with Shift; up raises.
  double delta = (lastY - y) / 400;
  lastY = y;
  if (fine) delta *= 0.1;
  double n = std::clamp(mappedPosition(id, positions[id]) + delta, 0.0, 1.0);
  setDial(id, unmappedPosition(id, n));
}

void granularControls::finish() {
  ++generation;
  dragID = -1;
  if (editID >= 0) {
    int id = std::exchange(editID, -1);
    endEdit(id);
  }
}

void granularControls::setDial(int id, double normalized) {
  double n = single(normalized);
  if (positions[id] == n) return;
  uint64_t gen = generation;
  if (!edit(id, n) || generation != gen) return;

  const auto& p = proc->Control(static_cast<uint32_t>(id));
  double current = p.GetNormalized();
  // What the processor stores for n: Stages lands on whole steps.
  double expected = n;
  if (id == kStages) expected = p.Normalize(roundHalfEven(single(p.Min() + (p.Max() - p.Min()) * n)));
  observed[id] = current;
  // Between two steps of Stages the dial keeps following the pointer; a value the
  // host or the processor changed differently wins.
  positions[id] = std::fabs(current - expected) <= 2e-6 ? n : current;
}

bool granularControls::edit(int id, double normalized) {
  if (notifying || !attached) return false;
  notifying = true;
  struct release {
    granularControls* c;
    ~release() { c->endNotifying(); }
  } done{this};

  uint64_t gen = generation;
  auto pid = static_cast<uint32_t>(id);
  if (id != editID) {
    if (context.Parameters.BeginEdit(pid)) return false;
    if (generation != gen) {
      // The gesture ended inside BeginEdit: close the edit just opened, once this
      // call is out of the host.
      endEdit(id);
      return false;
    }
    editID = id;
  }
  return !context.Parameters.PerformEdit(pid, normalized);
}

void granularControls::endEdit(int id) {
  if (notifying) {
    pendingEnd = id;
    return;
  }
  notifying = true;
  context.Parameters.EndEdit(static_cast<uint32_t>(id));
  endNotifying();
}

void granularControls::endNotifying() {
  notifying = false;
  if (pendingEnd >= 0) endEdit(std::exchange(pendingEnd, -1));
}

}  // namespace quiverline
