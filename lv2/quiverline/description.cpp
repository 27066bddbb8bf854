#include "lv2/quiverline/description.hpp"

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
      {[](const marlin::framework::plugin::Processor& p) {
        return static_cast<float>(static_cast<const processor&>(p).FactoryGrainLength());
      }},
      "urn:hollowmere:quiverline#state",
      "urn:hollowmere:quiverline#seen-ports",
  };
  return *d;
}

}  // namespace quiverline::lv2
