// The editor's parameters in an LV2 UI: the values the host last reported on the
// control ports, and edits written back to those ports (with touch notifications
// where the host offers them); the shapes of the product's own parameter objects; and
// the display values the host reports on the control output ports. UI thread only.
#pragma once

#include <lv2/ui/ui.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "lv2/ui.hpp"
#include "pkg/framework/editor/editor.hpp"
#include "pkg/framework/param/parameter.hpp"

namespace marlin::lv2 {

class UIParameters final : public framework::editor::EditorParameters {
 public:
  struct port {
    uint32_t index = 0;
    std::shared_ptr<const framework::param::Parameter> param;
    double normalized = 0;
  };
  struct display {
    uint32_t index = 0;
    const UIOutputPort* source = nullptr;
    double value = 0;
  };

  UIParameters(std::vector<port> ports, std::vector<display> displays, LV2UI_Write_Function write,
               LV2UI_Controller controller, const LV2UI_Touch* touch)
      : ports_(std::move(ports)),
        displays_(std::move(displays)),
        write_(write),
        controller_(controller),
        touch_(touch) {}

  // The host's port event for a control input (a plain value) or a control output:
  // false when the port is neither.
  bool PortEvent(uint32_t index, float value);

  std::pair<double, bool> Normalized(uint32_t id) const override;
  std::optional<framework::editor::ParameterShape> Shape(uint32_t id) const override;
  std::pair<double, bool> DisplayValue(uint32_t id) const override;
  errors::Error BeginEdit(uint32_t id) const override;
  errors::Error PerformEdit(uint32_t id, double normalized) const override;
  errors::Error EndEdit(uint32_t id) const override;

 private:
  const port* find(uint32_t id) const;

  // Edits change the shown value at once, as the host will echo it.
  mutable std::vector<port> ports_;
  std::vector<display> displays_;
  LV2UI_Write_Function write_;
  LV2UI_Controller controller_;
  const LV2UI_Touch* touch_;
};

}  // namespace marlin::lv2
