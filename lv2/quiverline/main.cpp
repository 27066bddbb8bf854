// The DSP library's one export.
#include <lv2/core/lv2.h>

#include "lv2/descriptor.hpp"
#include "lv2/quiverline/description.hpp"

// Any thread. One plug-in at index 0.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  if (index != 0) return nullptr;
  try {
    return marlin::lv2::Descriptor(&quiverline::lv2::Description());
  } catch (...) {
    return nullptr;
  }
}
