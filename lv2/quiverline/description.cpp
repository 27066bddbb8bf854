#include "lv2/quiverline/description.hpp"

#include <lv2/core/lv2.h>

#include "plugins/pitch/quiverline/processor.hpp"
#include "plugins/pitch/quiverline/product.hpp"

namespace quiverline::lv2 {

const marlin::lv2::PluginDescription& Description() {
  // Never destroyed: hosts may call in from their exit handlers.
  static const auto* d = new marlin::lv2::PluginDescription{
      kPluginURI,
      [] { return quiverlineClass().CreateProcessor(); },
      {kControlPorts.begin(), kControlPorts.end()},
      // factory_grain: the length a program set for granularity's lowest value, which
      // the editor shows in place of 1 ms.
      {kFactoryGrainAliasID},
      "urn:hollowmere:quiverline#state",
      "urn:hollowmere:quiverline#seen-ports",
  };
  return *d;
}

const marlin::lv2::BundleDescription& BundleDescription() {
  static const auto* d = [] {
    auto* bundle = new marlin::lv2::BundleDescription{
        &Description(),
        quiverlineClass().GetInfo(),
        LV2_CORE__PitchPlugin,
        "A granular pitch shifter with four factory programs.",
        kUIURI,
        {},
        {{"factory_grain", "The grain length the current program gives granularity's lowest value, for the editor.",
          LV2_UNITS__s, true,
          [](const marlin::framework::plugin::Processor& p) -> const marlin::framework::param::Parameter& {
            return static_cast<const processor&>(p).FactoryGrain();
          }}},
    };
    for (const ControlPort& port : kControlPortTable) bundle->ControlPorts.push_back(port.Text);
    return bundle;
  }();
  return *d;
}

}  // namespace quiverline::lv2
