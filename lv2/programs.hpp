// The processor's factory programs as the LV2 program port applies them: the
// program parameter registered beside the processor's own (so the state holds it as
// the VST3 build's does), and one application rule.
#pragma once

#include <cstdint>
#include <memory>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/param/registry.hpp"
#include "pkg/framework/plugin/processor.hpp"

namespace marlin::lv2 {

class Programs {
 public:
  virtual ~Programs() = default;
  virtual uint32_t ParameterID() const = 0;
  // Audio thread. Applies the program unless it is the current one, and then opens
  // the echo window: a later port value equal to what the program set is no edit.
  // True when a program was applied.
  virtual bool Apply(int32_t index) = 0;
};

// Null (and no error) when the processor offers no factory programs.
errors::Result<std::unique_ptr<Programs>> NewPrograms(framework::plugin::Processor& processor,
                                                      const std::shared_ptr<framework::param::Registry>& registry);

}  // namespace marlin::lv2
