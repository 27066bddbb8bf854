// The editor's parameters as the VST3 instance provides them: edits made here take the
// same path as the host's setParamNormalized and are reported to the host as user edits;
// shapes come from the instance's registry and display values from its processor.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/editor/editor.hpp"

namespace marlin::plugin {

// The editor interfaces by the names the view code uses.
using framework::editor::EditorContext;
using framework::editor::EditorInput;
using framework::editor::EditorKey;
using framework::editor::EditorPlatform;
using framework::editor::EditorSize;
using framework::editor::EditorTimerStop;
using framework::editor::EditorView;
using framework::editor::ResizableEditor;
using framework::editor::ScalableEditor;

struct componentWrapper;

class instanceParameters final : public framework::editor::EditorParameters {
 public:
  explicit instanceParameters(componentWrapper* wrapper) : wrapper(wrapper) {}

  std::pair<double, bool> Normalized(uint32_t id) const override;
  std::optional<framework::editor::ParameterShape> Shape(uint32_t id) const override;
  // What the processor answers as a framework::plugin::DisplayValueProvider.
  std::pair<double, bool> DisplayValue(uint32_t id) const override;
  errors::Error BeginEdit(uint32_t id) const override;
  errors::Error PerformEdit(uint32_t id, double normalized) const override;
  errors::Error EndEdit(uint32_t id) const override;

 private:
  componentWrapper* wrapper;
};

}  // namespace marlin::plugin
