#include "pkg/framework/param/parameter.hpp"

#include <bit>
#include <charconv>
#include <cmath>

#include "pkg/framework/param/parse.hpp"

namespace marlin::framework::param {

namespace {
// Below this factor the logarithmic curve is indistinguishable from a line, and
// dividing by the factor would only amplify rounding.
constexpr double kEpsilon = 2.220446049250313e-16;
}  // namespace

bool isFinite(double x) { return std::isfinite(x); }

double clamp01(double x) {
  if (x < 0) return 0;
  if (x > 1) return 1;
  return x;
}

double Parameter::Normalize(double plain) const {
  if (std::isnan(plain)) return 0;
  if (stepCount > 0) {
    // No rounding: a plain value between two steps lands between their positions.
    // The divisor is the step count, which validation ties to Max - Min.
    return clamp01((plain - minValue) / static_cast<double>(stepCount));
  }
  if (maxValue <= minValue) return 0;
  double u = clamp01((plain - minValue) / (maxValue - minValue));
  if (logarithmicFactor > kEpsilon && u > 0 && u < 1) {
    return std::log1p(u * logarithmicFactor) / logarithmicScale;
  }
  return u;
}

double Parameter::Denormalize(double normalized) const {
  double n = std::isnan(normalized) ? 0 : clamp01(normalized);
  if (stepCount > 0) {
    // std::round takes halves away from zero; n >= 0 here, so 0.5 rounds up.
    return std::round(static_cast<double>(stepCount) * n) + minValue;
  }
  if (!(logarithmicFactor > 0)) return minValue + n * (maxValue - minValue);
  // The end points are exact so that a full sweep reaches the range's ends
  // whatever the rounding of expm1 and the division.
  if (n == 0) return minValue;
  if (n == 1) return maxValue;
  if (logarithmicFactor > kEpsilon) {
    n = clamp01(std::expm1(n * logarithmicScale) / logarithmicFactor);
  }
  double plain = minValue + n * (maxValue - minValue);
  return plain > maxValue ? maxValue : plain;
}

double Parameter::GetNormalized() const { return std::bit_cast<double>(value.load()); }

double Parameter::GetPlain() const { return Denormalize(GetNormalized()); }

void Parameter::SetNormalized(double normalized) {
  if (!isFinite(normalized)) return;
  double n = clamp01(normalized);
  value.exchange(std::bit_cast<uint64_t>(n));
  if (Smoother* s = smoother.load()) s->SetTarget(Denormalize(n));
}

bool Parameter::EchoesRestored(double normalized) {
  if (!restored.load()) return false;
  if (static_cast<float>(clamp01(normalized)) == static_cast<float>(GetNormalized())) return true;
  restored.store(false);
  return false;
}

void Parameter::SetPlain(double plain) {
  // Checked here too: +Inf would otherwise normalize to 1 and be stored.
  if (!isFinite(plain)) return;
  SetNormalized(Normalize(plain));
}

std::string Parameter::FormatValue(double normalized) const {
  double plain = Denormalize(normalized);
  if (formatFunc) return formatFunc(plain);
  // to_chars rounds like printf's %.Nf but ignores the process locale, which a
  // host may have set to one with a decimal comma.
  char buf[512];
  auto res = std::to_chars(buf, buf + sizeof buf, plain, std::chars_format::fixed,
                           stepCount > 0 ? 0 : 2);
  return std::string(buf, res.ptr);
}

errors::Result<double> Parameter::ParsePlain(std::string_view text) const {
  return parseFunc ? parseFunc(text) : ParseFloat(text);
}

errors::Result<double> Parameter::ParseValue(std::string_view text) const {
  errors::Result<double> plain = ParsePlain(text);
  if (plain.err) return {0, plain.err};
  return {Normalize(plain.value), {}};
}

}  // namespace marlin::framework::param
