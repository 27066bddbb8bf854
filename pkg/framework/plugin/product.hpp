// What a product states about itself, whatever format carries it: its name, its
// maker's contact details and its plug-in classes. A format adapter publishes it in its
// own way (the VST3 module through its factory, pkg/plugin/product.hpp).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pkg/framework/plugin/info.hpp"

namespace marlin::framework::plugin {

struct MakerInfo {
  std::string Vendor;
  std::string URL;
  std::string Email;

  bool Empty() const { return Vendor.empty() && URL.empty() && Email.empty(); }
};

struct Product {
  std::string Name;
  MakerInfo Factory;  // empty: the format's own default stays
  std::vector<std::shared_ptr<Plugin>> Classes;
};

}  // namespace marlin::framework::plugin
