#include "plugins/pitch/quiverline/editor/editor_controls.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "plugins/pitch/quiverline/numbers.hpp"

namespace quiverline {

namespace {

// NaN compares unequal to everything, itself included, so a NaN that was seen is
// taken in again: the dial is never left showing a value the parameter lost.
bool differs(double a, double b) { return !(a == b); }

// Values are shown to two decimals; the formats' significant digits then trim them.
double hundredths(double v) { return roundHalfEven(v * 100) / 100; }

}  // namespace

double mappedPosition(uint32_t id, double p) { return id == kGranularity ? std::pow(p, kGranularityShape) : p; }

double unmappedPosition(uint32_t id, double p) { return id == kGranularity ? std::pow(p, kGranularityUnshape) : p; }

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

std::string granularCaption(uint32_t id, double plain, double alias) {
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

granularControls::granularControls(marlin::framework::editor::EditorContext ctx) : context(std::move(ctx)) {}

granularControls newGranularControls(const marlin::framework::editor::EditorContext& ctx) {
  return granularControls(ctx);
}

double granularControls::value(uint32_t id) const {
  auto [v, found] = context.Normalized(id);
  return found ? v : 0;
}

double granularControls::factoryGrain() const {
  auto [v, found] = context.DisplayValue(kFactoryGrainAliasID);
  return found ? v : 0;
}

void granularControls::readControls(bool initial) {
  double prog = value(kProgram);
  bool newProgram = initial || differs(prog, program);
  program = prog;
  for (int i = 0; i < 3; ++i) {
    double v = value(kDialParameter[i]);
    if (newProgram || differs(v, observed[i])) observed[i] = positions[i] = v;
  }
  // The last factory program stores Stages 4 with a grain made for 4.5 stages; its
  // dial sits between the two so that the panel shows the program as designed.
  if (newProgram && prog == 1.0 && factoryGrain() == kGrainDefaults.back()) {
    auto stages = context.Shape(kStages);
    if (stages && positions[kStagesDial] == stages->Normalize(4)) positions[kStagesDial] = stages->Normalize(4.5);
  }
}

granularPanel granularControls::panel() {
  readControls(false);
  granularPanel out;
  double alias = factoryGrain();
  for (int i = 0; i < 3; ++i) {
    const uint32_t id = kDialParameter[i];
    double frame = std::trunc(mappedPosition(id, positions[i]) * kDialFrames);
    out.frames[i] = frame > 0 ? static_cast<int32_t>(std::min(frame, double(kDialFrames - 1))) : 0;
    // A parameter the instance lacks shows no value.
    if (auto p = context.Shape(id)) out.values[i] = granularCaption(id, p->Denormalize(value(id)), alias);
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
    if (auto p = context.Shape(kDialParameter[hit])) {
      uint64_t gen = generation;
      setDial(hit, p->Normalize(dialReset[hit]));
      if (attachment != attach || generation != gen) return pressConsumed;
      finish();
      if (attachment != attach) return pressConsumed;
    }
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
  const uint32_t param = kDialParameter[id];
  if (rightDrag) {
    auto p = context.Shape(param);
    if (!right || !p) return;
    double angle = dialAngle(x, y, dialLeft[id] + kDialSize / 2, kDialTop + kDialSize / 2);
    std::optional<double> value = angleValue(angle, p->Min(), p->Max());
    if (value && *value >= p->Min() && *value <= p->Max()) setDial(id, p->Normalize(single(*value)));
    return;
  }
  if (!left) return;
  // A full sweep is 400 logical pixels, ten times that with Shift; up raises.
  double delta = (lastY - y) / 400;
  lastY = y;
  if (fine) delta *= 0.1;
  double n = std::clamp(mappedPosition(param, positions[id]) + delta, 0.0, 1.0);
  setDial(id, unmappedPosition(param, n));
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

  const uint32_t param = kDialParameter[id];
  double current = value(param);
  // What the processor stores for n: Stages lands on whole steps.
  double expected = n;
  if (auto p = param == kStages ? context.Shape(param) : std::nullopt) {
    expected = p->Normalize(roundHalfEven(single(p->Min() + (p->Max() - p->Min()) * n)));
  }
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
  const uint32_t pid = kDialParameter[id];
  if (id != editID) {
    if (context.BeginEdit(pid)) return false;
    if (generation != gen) {
      // The gesture ended inside BeginEdit: close the edit just opened, once this
      // call is out of the host.
      endEdit(id);
      return false;
    }
    editID = id;
  }
  return !context.PerformEdit(pid, normalized);
}

void granularControls::endEdit(int id) {
  if (notifying) {
    pendingEnd = id;
    return;
  }
  notifying = true;
  context.EndEdit(kDialParameter[id]);
  endNotifying();
}

void granularControls::endNotifying() {
  notifying = false;
  if (pendingEnd >= 0) endEdit(std::exchange(pendingEnd, -1));
}

}  // namespace quiverline
