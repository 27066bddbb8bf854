// One host-visible, automatable value. The current value lives in normalized form
// (0..1, as the host exchanges it) in one lock-free 64-bit cell; plain values are
// derived on demand through the range, the step count and the optional logarithmic
// mapping. Everything but the value cell and the smoother pointer is fixed once the
// Builder has finished, which is why it is readable from any thread without a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/param/smoother.hpp"

namespace marlin::framework::param {

// VST3 parameter flags the framework sets.
inline constexpr uint32_t kCanAutomate = 1;
inline constexpr uint32_t kIsList = 8;
inline constexpr uint32_t kIsProgramChange = 0x8000;

// Custom display text of a plain value, and its inverse.
using FormatFunc = std::function<std::string(double plain)>;
using ParseFunc = std::function<errors::Result<double>(std::string_view text)>;

class Builder;

class Parameter {
 public:
  Parameter(const Parameter&) = delete;
  Parameter& operator=(const Parameter&) = delete;

  uint32_t ID() const { return id; }
  const std::string& Name() const { return name; }
  const std::string& ShortName() const { return shortName; }
  const std::string& Unit() const { return unit; }
  double Min() const { return minValue; }
  double Max() const { return maxValue; }
  // Already normalized.
  double DefaultValue() const { return defaultValue; }
  // 0 or less: continuous; n > 0: the plain values Min, Min + 1, ..., Min + n.
  int32_t StepCount() const { return stepCount; }
  uint32_t Flags() const { return flags; }
  int32_t UnitID() const { return unitID; }

  // Pure functions of the fixed fields; no allocation, no lock.
  double Normalize(double plain) const;
  double Denormalize(double normalized) const;

  double GetNormalized() const;
  double GetPlain() const;
  // Writes never fail: a non-finite value is ignored, an out-of-range one clamped.
  void SetNormalized(double normalized);
  void SetPlain(double plain);

  std::string FormatValue(double normalized) const;
  // The normalized value of a text, or the parse error.
  errors::Result<double> ParseValue(std::string_view text) const;
  // The plain value a text names, before any normalizing: for the formats whose hosts
  // exchange plain values, which must get the very number the text says, not one
  // rounded through the normalized range and back.
  errors::Result<double> ParsePlain(std::string_view text) const;

  // After a state load a host may send the restored values straight back (as
  // single-precision floats, through the controller and the process call). Such an
  // echo is no edit. MarkRestored opens a window in which EchoesRestored answers
  // true for a value equal to the stored one at single precision; the first other
  // value closes the window, and so does ClearRestored.
  void MarkRestored() { restored.store(true); }
  void ClearRestored() { restored.store(false); }
  bool EchoesRestored(double normalized);

  // Attaches a smoother that SetNormalized retargets with the plain value; the
  // caller keeps it alive while attached. DisableSmoothing detaches it.
  void AttachSmoother(Smoother* s) { smoother.store(s); }
  void DisableSmoothing() { smoother.store(nullptr); }

 private:
  friend class Builder;
  Parameter() = default;

  uint32_t id = 0;
  std::string name;
  std::string shortName;
  std::string unit;
  double minValue = 0;
  double maxValue = 1;
  double defaultValue = 0;
  int32_t stepCount = 0;
  uint32_t flags = kCanAutomate;
  int32_t unitID = 0;
  std::atomic<uint64_t> value{0};  // bits of the normalized value
  std::atomic<Smoother*> smoother{nullptr};
  std::atomic<bool> restored{false};
  double logarithmicFactor = 0;  // 0: linear
  double logarithmicScale = 0;
  FormatFunc formatFunc;
  ParseFunc parseFunc;
};

// isFinite: neither NaN nor of magnitude above the largest finite double.
bool isFinite(double x);
// clamp01 keeps NaN as it is: callers that must not store NaN check isFinite first.
double clamp01(double x);

}  // namespace marlin::framework::param
