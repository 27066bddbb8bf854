// The editor's parameters in an LV2 UI: the values the host last reported on the
// control ports, and edits written back to those ports (with touch notifications
// where the host offers them). UI thread only.
#pragma once

#include <lv2/ui/ui.h>

#include <cstdint>
#include <vector>

#include "pkg/framework/editor/editor.hpp"
#include "pkg/framework/param/registry.hpp"

namespace marlin::lv2 {

class UIParameters final : public framework::editor::EditorParameters {
 public:
  struct port {
    uint32_t index = 0;
    framework::param::Parameter* param = nullptr;
    double normalized = 0;
  };

  UIParameters(std::vector<port> ports, LV2UI_Write_Function write, LV2UI_Controller controller,
               const LV2UI_Touch* touch)
      : ports_(std::move(ports)), write_(write), controller_(controller), touch_(touch) {}

  // The host's port event for a control input: false when the port is not one.
  bool PortEvent(uint32_t index, float plain);

  std::pair<double, bool> Normalized(uint32_t id) const override;
  errors::Error BeginEdit(uint32_t id) const override;
  errors::Error PerformEdit(uint32_t id, double normalized) const override;
  errors::Error EndEdit(uint32_t id) const override;

 private:
  const port* find(uint32_t id) const;

  // Edits change the shown value at once, as the host will echo it.
  mutable std::vector<port> ports_;
  LV2UI_Write_Function write_;
  LV2UI_Controller controller_;
  const LV2UI_Touch* touch_;
};

}  // namespace marlin::lv2
