// Quiverline as an LV2 plug-in: the one export the host looks up, and what the
// adapter needs to know about the product. The ports here and in quiverline.ttl
// must agree.
#include <lv2/core/lv2.h>

#include "lv2/descriptor.hpp"
#include "plugins/pitch/quiverline/processor.hpp"
#include "plugins/pitch/quiverline/product.hpp"

namespace {

const marlin::lv2::PluginDescription& description() {
  // Never destroyed: hosts may call in from their exit handlers.
  static const auto* d = new marlin::lv2::PluginDescription{
      "urn:hollowmere:quiverline",
      [] { return quiverline::quiverlineClass().CreateProcessor(); },
      {quiverline::kSemitones, quiverline::kGranularity, quiverline::kStages, quiverline::kMix,
       quiverline::kProgram},
      "urn:hollowmere:quiverline#state",
  };
  return *d;
}

}  // namespace

// Any thread. One plug-in at index 0.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  if (index != 0) return nullptr;
  try {
    return marlin::lv2::Descriptor(&description());
  } catch (...) {
    return nullptr;
  }
}
