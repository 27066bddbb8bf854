// Quiverline's identity and its one plug-in class.
#pragma once

#include "pkg/framework/plugin/info.hpp"
#include "pkg/framework/plugin/product.hpp"

namespace quiverline {

// Hosts store the class ID derived from this identifier in their projects: it must
// never change between releases.
inline constexpr const char* kPluginID = "com.hollowmere.quiverline";

class quiverlineClass : public marlin::framework::plugin::Plugin {
 public:
  std::unique_ptr<marlin::framework::plugin::Processor> CreateProcessor() override;
  marlin::framework::plugin::Info GetInfo() override;
};

marlin::framework::plugin::Product NewProduct();

}  // namespace quiverline
