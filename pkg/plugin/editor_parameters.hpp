// The editor's handle on its instance's parameters: edits made here take the same
// path as the host's setParamNormalized and are reported to the host as user edits.
#pragma once

#include <cstdint>
#include <utility>

#include "pkg/errors/errors.hpp"

namespace marlin::plugin {

struct componentWrapper;

class EditorParameters {
 public:
  explicit EditorParameters(componentWrapper* wrapper) : wrapper(wrapper) {}

  // (value, found)
  std::pair<double, bool> Normalized(uint32_t id) const;
  errors::Error BeginEdit(uint32_t id) const;
  errors::Error PerformEdit(uint32_t id, double normalized) const;
  errors::Error EndEdit(uint32_t id) const;

 private:
  componentWrapper* wrapper;
};

}  // namespace marlin::plugin
