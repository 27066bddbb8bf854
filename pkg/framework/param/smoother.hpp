// The optional companion of a parameter that follows its plain value towards a
// target. The parameter retargets it on every write; how the value then moves per
// sample belongs to whoever advances it, so only the cross-thread cells live here.
#pragma once

#include <atomic>
#include <cstdint>

namespace marlin::framework::param {

enum class SmoothingType : int32_t {
  Linear = 0,
  Logarithmic = 1,
};

class Smoother {
 public:
  explicit Smoother(SmoothingType type = SmoothingType::Linear, double initial = 0,
                    double threshold = 0);

  // Offers a new target plain value. Non-finite targets and changes smaller than
  // the threshold are ignored; a taken target raises the smoothing flag.
  void SetTarget(double target);

  void SetThreshold(double threshold);
  void SetRate(double rate);

  SmoothingType Type() const { return smoothingType; }
  double Target() const;
  double Current() const;
  double Rate() const;
  double Threshold() const;
  bool Smoothing() const { return smoothing.load(); }

 private:
  SmoothingType smoothingType;
  std::atomic<uint64_t> target;
  std::atomic<uint64_t> current;
  std::atomic<uint64_t> rate{0};
  std::atomic<uint64_t> threshold;
  std::atomic<bool> smoothing{false};
};

}  // namespace marlin::framework::param
