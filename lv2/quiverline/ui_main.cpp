// The UI library's one export.
#include <lv2/ui/ui.h>

#include "lv2/quiverline/ui_description.hpp"
#include "lv2/ui.hpp"

// Any thread. One UI at index 0.
extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  if (index != 0) return nullptr;
  try {
    return marlin::lv2::UIDescriptor(&quiverline::lv2::UIDescription());
  } catch (...) {
    return nullptr;
  }
}
