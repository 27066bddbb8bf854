#include "lv2/quiverline/ui_description.hpp"

#include <optional>

#include "lv2/quiverline/description.hpp"
#include "pkg/framework/plugin/programs.hpp"
#include "plugins/pitch/quiverline/editor/editor_x11_linux.hpp"
#include "plugins/pitch/quiverline/parameters.hpp"

namespace quiverline::lv2 {

namespace {

using parameterList = std::vector<std::shared_ptr<const marlin::framework::param::Parameter>>;

// The parameters the processor registers for the control ports, made the same way.
marlin::errors::Result<parameterList> controlPortParameters() {
  const Controls controls = newControls(nullptr);
  auto program = marlin::framework::plugin::NewFactoryProgramParameter(factoryPrograms());
  if (program.err) return {{}, program.err};
  parameterList out;
  for (uint32_t id : kControlPorts) {
    if (id == kProgram) {
      out.push_back(program.value);
    } else {
      out.push_back(controls.at(id));
    }
  }
  return {std::move(out), {}};
}

// The factory grain length arrives as a float; the editor compares it with the
// program table's doubles, so a float that is one of them stands for that double.
// Lengths the processor could not hold are ignored, as its state load refuses them.
std::optional<double> factoryGrainFromPort(float value) {
  for (double d : kGrainDefaults) {
    if (static_cast<float>(d) == value) return d;
  }
  if (!(value >= 0 && value <= 1)) return std::nullopt;
  return value;
}

}  // namespace

const marlin::lv2::UIDescription& UIDescription() {
  // Never destroyed: hosts may call in from their exit handlers.
  static const auto* d = new marlin::lv2::UIDescription{
      kPluginURI,
      kUIURI,
      controlPortParameters,
      // factory_grain; a fresh instance's length until the host reports the port.
      {{kFactoryGrainAliasID, kGrainDefaults[0], factoryGrainFromPort}},
      newEditor,
  };
  return *d;
}

}  // namespace quiverline::lv2
