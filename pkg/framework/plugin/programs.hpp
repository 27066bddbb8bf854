// A processor's factory programs as every format offers them: the "Program" choice
// parameter, which hosts treat as a program change, and the rule for applying a
// program. A format adapter decides on which thread a selection is applied (the VST3
// layer's selection word, pkg/plugin/programs.hpp); what applying does is decided here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/param/registry.hpp"
#include "pkg/framework/plugin/processor.hpp"

namespace marlin::framework::plugin {

class FactoryProgramRules {
 public:
  const FactoryProgramList& List() const { return list_; }
  // The registered "Program" parameter; its plain value is the current program.
  param::Parameter* Parameter() const { return parameter_; }

  // The program a normalized value of the program parameter names; false when the
  // value is not finite. Any thread.
  bool Index(double normalized, int32_t& out) const;

  // Whether index is the current program, which applying would leave as it is.
  bool IsCurrent(int32_t index) const;

  // Applies a program unless it is already the current one; true when it did. The
  // caller keeps it on one thread at a time, and off the audio thread unless
  // processing is stopped there.
  bool ApplyIndex(int32_t index);

 private:
  friend errors::Result<std::unique_ptr<FactoryProgramRules>> NewFactoryProgramRules(
      FactoryProgramProvider& provider, const std::shared_ptr<param::Registry>& params);

  FactoryProgramList list_;
  param::Parameter* parameter_ = nullptr;
  std::shared_ptr<param::Parameter> owned_;
  std::function<void(int32_t)> apply_;
};

// The "Program" parameter of a list, not registered: what NewFactoryProgramRules
// registers, for those that need its shape without a processor (an LV2 UI). Errors
// wrap errors::ErrInvalidArgument for a list that cannot be offered.
errors::Result<std::shared_ptr<param::Parameter>> NewFactoryProgramParameter(const FactoryProgramList& list);

// Reads the provider's list, checks it and registers the "Program" parameter in
// params. Errors wrap errors::ErrInvalidArgument for a list that cannot be offered.
// The provider must outlive the result.
errors::Result<std::unique_ptr<FactoryProgramRules>> NewFactoryProgramRules(
    FactoryProgramProvider& provider, const std::shared_ptr<param::Registry>& params);

}  // namespace marlin::framework::plugin
