/*
 * Keeps each double as its 64-bit pattern in an atomic, so another thread reads a whole value.
 */
#include "pkg/framework/param/smoother.hpp"

#include <bit>
#include <cmath>

namespace marlin::framework::param {

Smoother::Smoother(SmoothingType type, double initial, double thresholdValue)
    : smoothingType(type),
      target(std::bit_cast<uint64_t>(initial)),
      current(std::bit_cast<uint64_t>(initial)),
      threshold(std::bit_cast<uint64_t>(thresholdValue)) {}

void Smoother::SetTarget(double t) {
  // A NaN must stop here: the threshold comparison below is false for it, so it would be stored.
  if (!std::isfinite(t)) return;
  // A change exactly as large as the threshold is taken; threshold 0 takes all.
  if (Threshold() > std::fabs(t - Target())) return;
  // The target is stored before the flag, so a thread that sees the flag raised also reads this
  // target or a later one.
  target.exchange(std::bit_cast<uint64_t>(t));
  smoothing.exchange(true);
}

void Smoother::SetThreshold(double t) { threshold.store(std::bit_cast<uint64_t>(t)); }
void Smoother::SetRate(double r) { rate.store(std::bit_cast<uint64_t>(r)); }

double Smoother::Target() const { return std::bit_cast<double>(target.load()); }
double Smoother::Current() const { return std::bit_cast<double>(current.load()); }
double Smoother::Rate() const { return std::bit_cast<double>(rate.load()); }
double Smoother::Threshold() const { return std::bit_cast<double>(threshold.load()); }

}  // namespace marlin::framework::param
