/*
 * Fills one Parameter through chained calls and checks the combination at the end. Default and
 * Steps reject a bad value at once, recording an error and keeping the earlier setting, while
 * rules spanning several fields wait for validate(), so modifiers may come in any order. The
 * default is normalized last because the result depends on range, steps and curve. Builder and
 * result share the same Parameter.
 */
#include "pkg/framework/param/builder.hpp"

#include <cmath>

#include "pkg/errors/format.hpp"
#include "pkg/framework/param/errors.hpp"

namespace marlin::framework::param {

Builder::Builder(uint32_t id, std::string name) : param(new Parameter()) {
  param->id = id;
  // Copied before name is moved from.
  param->shortName = name;
  param->name = std::move(name);
}

Builder New(uint32_t id, std::string name) { return Builder(id, std::move(name)); }

Builder& Builder::Range(double minVal, double maxVal) {
  param->minValue = minVal;
  param->maxValue = maxVal;
  return *this;
}

Builder& Builder::Unit(std::string unit) {
  param->unit = std::move(unit);
  return *this;
}

Builder& Builder::ShortName(std::string name) {
  param->shortName = std::move(name);
  return *this;
}

Builder& Builder::Formatter(FormatFunc format, ParseFunc parse) {
  param->formatFunc = std::move(format);
  param->parseFunc = std::move(parse);
  return *this;
}

Builder& Builder::AddFlags(uint32_t flags) {
  param->flags |= flags;
  return *this;
}

Builder& Builder::Default(double value) {
  if (!isFinite(value)) {
    errs.push_back(errors::Errorf("default value %v: %w", {value, ErrInvalidNumber}));
    return *this;
  }
  rawDefault = value;
  return *this;
}

Builder& Builder::Steps(int32_t count) {
  if (count < 0) {
    errs.push_back(errors::Errorf("step count %d: %w", {count, ErrInvalidStepCount}));
    return *this;
  }
  param->stepCount = count;
  return *this;
}

Builder& Builder::Logarithmic(double factor) {
  param->logarithmicFactor = factor;
  // Cached as the divisor in Normalize, so it must change together with the factor. Factor 9 gives
  // ln 10, and the linear middle 0.5 maps to ln 5.5 / ln 10, about 0.74.
  param->logarithmicScale = std::log1p(factor);
  return *this;
}

errors::Error Builder::validate() const {
  const Parameter& p = *param;
  // Working on a copy keeps repeated builds from piling up the same errors.
  std::vector<errors::Error> all = errs;
  if (p.name.empty()) all.push_back(ErrMissingName);
  if (p.minValue >= p.maxValue) {
    all.push_back(errors::Errorf("%q: min %v, max %v: %w",
                                 {p.name, p.minValue, p.maxValue, ErrInvalidRange}));
  }
  // Exact comparison: a step count only makes sense when every step is one plain
  // unit, and a NaN span never matches.
  double span = p.maxValue - p.minValue;
  // Range 0..3 needs 3 steps, giving four values. Normalize divides by the step count, so 0..1
  // with 3 steps would put the maximum at 1/3.
  if (p.stepCount > 0 && !(static_cast<double>(p.stepCount) == span)) {
    all.push_back(errors::Errorf("%q: range %v..%v does not span %d steps: %w",
                                 {p.name, p.minValue, p.maxValue, p.stepCount,
                                  ErrInvalidStepCount}));
  }
  if (p.logarithmicFactor > 0) {
    if (p.stepCount > 0) {
      all.push_back(errors::Errorf(
          "%q: logarithmic normalization requires a continuous parameter: %w",
          {p.name, ErrInvalidStepCount}));
    }
    // Finite ends can still overflow: -1e308..1e308 has an infinite span.
    if (!std::isfinite(span)) {
      all.push_back(errors::Errorf(
          "%q: logarithmic normalization requires a finite range span: %w",
          {p.name, ErrInvalidRange}));
    }
  }
  return errors::Join(std::move(all));
}

BuildResult Builder::TryBuild() {
  param->defaultValue = param->Normalize(rawDefault);
  param->SetNormalized(param->defaultValue);
  return {param, validate()};
}

std::shared_ptr<Parameter> Builder::Build() { return TryBuild().param; }

}  // namespace marlin::framework::param
