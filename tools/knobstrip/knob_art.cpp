#include "tools/knobstrip/knob_art.hpp"

#include <algorithm>
#include <cmath>

namespace knobstrip {
namespace {

// Colours chosen to sit with the caption ink (222, 219, 217) on a black panel: a warm
// grey track, a soft amber for the lit part, a graphite cap with a lighter bevel, and
// the pointer in the caption ink itself.
struct rgb {
  double r, g, b;
};
constexpr rgb kTrack = {52, 49, 47};
constexpr rgb kLitStart = {214, 120, 52};
constexpr rgb kLitEnd = {246, 178, 92};
constexpr rgb kBevelTop = {104, 100, 97};
constexpr rgb kBevelBottom = {26, 25, 24};
constexpr rgb kFaceTop = {66, 63, 61};
constexpr rgb kFaceBottom = {40, 38, 37};
constexpr rgb kPointer = {222, 219, 217};

constexpr double kCentre = kFrameSize / 2.0;
constexpr double kRingRadius = 15.25;      // centre line of the ring
constexpr double kRingHalfWidth = 1.5;
constexpr double kBevelRadius = 11.5;
constexpr double kFaceRadius = 10.25;
constexpr double kPointerInner = 4.0;
constexpr double kPointerOuter = 9.0;
constexpr double kPointerHalfWidth = 1.0;
constexpr double kSweep = 270.0;           // degrees of ring, clockwise from the lower left
constexpr double kStartBearing = 225.0;    // bearing of the lower-left end, clockwise from up
constexpr int kSamples = 8;                // per axis: 64 samples per pixel

constexpr double kPi = 3.14159265358979323846;

rgb mix(rgb a, rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A point at the given bearing (degrees clockwise from up) and radius around the centre.
void polar(double bearing, double radius, double& x, double& y) {
  const double rad = bearing * kPi / 180.0;
  x = kCentre + radius * std::sin(rad);
  y = kCentre - radius * std::cos(rad);
}

// Position along the ring of a point, in degrees from the lower-left end (0 … 360).
double ringAngle(double x, double y) {
  double bearing = std::atan2(x - kCentre, kCentre - y) * 180.0 / kPi;
  return std::fmod(bearing - kStartBearing + 720.0, 360.0);
}

// Whether (x, y) lies on the ring's centre line widened by the half width, from ring
// angle 0 to `to`, with round ends.
bool onArc(double x, double y, double to) {
  const double dx = x - kCentre, dy = y - kCentre;
  const double r = std::sqrt(dx * dx + dy * dy);
  if (ringAngle(x, y) <= to && std::fabs(r - kRingRadius) <= kRingHalfWidth) return true;
  for (double end : {0.0, to}) {
    double ex, ey;
    polar(kStartBearing + end, kRingRadius, ex, ey);
    if ((x - ex) * (x - ex) + (y - ey) * (y - ey) <= kRingHalfWidth * kRingHalfWidth) return true;
  }
  return false;
}

// Whether (x, y) lies within half width of the segment a–b (a capsule).
bool onSegment(double x, double y, double ax, double ay, double bx, double by, double half) {
  const double vx = bx - ax, vy = by - ay;
  const double t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
  const double px = ax + t * vx - x, py = ay + t * vy - y;
  return px * px + py * py <= half * half;
}

// The colour of one sample point of a frame whose value sits at ring angle `value`;
// false where the point is background.
bool sample(double x, double y, int frame, double value, rgb& out) {
  const double dx = x - kCentre, dy = y - kCentre;
  const double r2 = dx * dx + dy * dy;
  // The cap: a bevel lit from above around a flatter face, both shaded top to bottom.
  const double shade = std::clamp((y - (kCentre - kBevelRadius)) / (2 * kBevelRadius), 0.0, 1.0);
  if (r2 <= kFaceRadius * kFaceRadius) {
    double ax, ay, bx, by;
    polar(kStartBearing + value, kPointerInner, ax, ay);
    polar(kStartBearing + value, kPointerOuter, bx, by);
    out = onSegment(x, y, ax, ay, bx, by, kPointerHalfWidth) ? kPointer : mix(kFaceTop, kFaceBottom, shade);
    return true;
  }
  if (r2 <= kBevelRadius * kBevelRadius) {
    out = mix(kBevelTop, kBevelBottom, shade);
    return true;
  }
  // The ring: the lit part runs from the start to the value, brightening along the way.
  if (frame > 0 && onArc(x, y, value)) {
    out = mix(kLitStart, kLitEnd, std::clamp(ringAngle(x, y), 0.0, kSweep) / kSweep);
    return true;
  }
  if (onArc(x, y, kSweep)) {
    out = kTrack;
    return true;
  }
  return false;
}

}  // namespace

std::vector<uint8_t> RenderStrip() {
  std::vector<uint8_t> rgba(static_cast<size_t>(kStripWidth) * kFrameSize * 4, 0);
  for (int frame = 0; frame < kFrames; ++frame) {
    const double value = kSweep * frame / (kFrames - 1);
    for (int py = 0; py < kFrameSize; ++py) {
      for (int px = 0; px < kFrameSize; ++px) {
        // Average the covered samples' colours, and the coverage into alpha, so that
        // the image is non-premultiplied and composites cleanly over any background.
        double r = 0, g = 0, b = 0;
        int covered = 0;
        for (int sy = 0; sy < kSamples; ++sy) {
          for (int sx = 0; sx < kSamples; ++sx) {
            rgb c;
            if (!sample(px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples, frame, value, c)) continue;
            r += c.r, g += c.g, b += c.b;
            ++covered;
          }
        }
        if (covered == 0) continue;
        uint8_t* p = &rgba[(static_cast<size_t>(py) * kStripWidth + frame * kFrameSize + px) * 4];
        p[0] = static_cast<uint8_t>(std::lround(r / covered));
        p[1] = static_cast<uint8_t>(std::lround(g / covered));
        p[2] = static_cast<uint8_t>(std::lround(b / covered));
        p[3] = static_cast<uint8_t>(std::lround(255.0 * covered / (kSamples * kSamples)));
      }
    }
  }
  return rgba;
}

}  // namespace knobstrip
