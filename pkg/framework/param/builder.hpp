// Configures a parameter. Errors are collected rather than raised at the first one,
// so a caller sees every mistake of a declaration at once; the parameter is built
// in any case and behaves by its formulas even when misconfigured.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/param/parameter.hpp"

namespace marlin::framework::param {

struct BuildResult {
  std::shared_ptr<Parameter> param;
  errors::Error err;  // the validation error; none when valid
};

class Builder {
 public:
  // Each modifier returns the same builder so that declarations chain.
  Builder& Range(double minVal, double maxVal);
  Builder& Unit(std::string unit);
  Builder& ShortName(std::string name);
  // Either hook may be empty.
  Builder& Formatter(FormatFunc format, ParseFunc parse);
  Builder& AddFlags(uint32_t flags);
  // A plain value; not checked against the range.
  Builder& Default(double value);
  Builder& Steps(int32_t count);
  // Logarithmic mapping of strength factor (> 0), scaled so that the curve meets
  // Max continuously at normalized 1. Only continuous parameters may use it.
  Builder& Logarithmic(double factor);

  // Sets the default as the parameter's value and returns the parameter with the
  // validation error beside it.
  BuildResult TryBuild();
  // TryBuild without the error.
  std::shared_ptr<Parameter> Build();

 private:
  friend Builder New(uint32_t id, std::string name);
  friend class choiceBuilder;
  Builder(uint32_t id, std::string name);

  errors::Error validate() const;

  std::shared_ptr<Parameter> param;
  double rawDefault = 0;
  std::vector<errors::Error> errs;
};

// A builder for a fresh parameter: range 0..1, continuous, automatable, default 0,
// with ShortName equal to name.
Builder New(uint32_t id, std::string name);

}  // namespace marlin::framework::param
