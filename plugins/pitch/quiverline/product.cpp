/*
 * Ties the plug-in's identity to its processor: the product holds one class object, and each
 * CreateProcessor call on that object builds a new processor.
 */
#include "plugins/pitch/quiverline/product.hpp"

#include "plugins/pitch/quiverline/processor.hpp"

namespace quiverline {

std::unique_ptr<marlin::framework::plugin::Processor> quiverlineClass::CreateProcessor() {
  return newProcessor();
}

marlin::framework::plugin::Info quiverlineClass::GetInfo() {
  return {kPluginID, "Quiverline", "1.0.0", "Hollowmere", "Fx|Pitch Shift"};
}

marlin::framework::plugin::Product NewProduct() {
  return {"Quiverline", {"Hollowmere", "", ""}, {std::make_shared<quiverlineClass>()}};
}

}  // namespace quiverline
