// The LV2 UI side: the product's editor in an ui:X11UI, fed by the host's port
// events and editing through the host's port writes. It makes no processor and never
// sees the DSP instance: the parameters' shapes come from the product's own parameter
// objects, and what only the processor knows arrives on the plug-in's control output
// ports.
#pragma once

#include <lv2/ui/ui.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/editor/editor.hpp"
#include "pkg/framework/param/parameter.hpp"

namespace marlin::lv2 {

// A control output port as the UI takes it in: the display value it carries.
struct UIOutputPort {
  // The ID the editor reads the value by (EditorParameters::DisplayValue).
  uint32_t DisplayID = 0;
  // The value until the host reports the port: a fresh instance's.
  double Initial = 0;
  // UI thread. The value a port's float stands for; none: the float is ignored.
  std::function<std::optional<double>(float)> Value;
};

// What a product tells the adapter about its plug-in's UI.
struct UIDescription {
  // The plug-in's URI, which the host names at instantiation.
  const char* PluginURI = nullptr;
  const char* URI = nullptr;
  // UI thread, once per UI instance. The parameter of each control input port, in
  // port order, as the plug-in's description lists them: the editor uses their shapes,
  // the port values are kept beside them.
  std::function<errors::Result<std::vector<std::shared_ptr<const framework::param::Parameter>>>()> ControlPorts;
  // The control output ports, in port order after the inputs.
  std::vector<UIOutputPort> OutputPorts;
  // UI thread. The plug-in's editor (what its class's CreateEditor makes); null: none.
  std::function<std::unique_ptr<framework::editor::EditorView>(const framework::editor::EditorContext&)> CreateEditor;
};

// The description must outlive every UI instance.
const LV2UI_Descriptor* UIDescriptor(const UIDescription* description);

}  // namespace marlin::lv2
