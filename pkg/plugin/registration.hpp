// The registered plug-in classes and the factory's maker information. Both are
// written once at module start-up and read without locks afterwards: the class list
// is published through one atomic pointer, never changed in place.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/plugin/info.hpp"
#include "pkg/framework/plugin/product.hpp"

namespace marlin::plugin {

// The factory's PFactoryInfo: the maker information a product states.
using FactoryInfo = framework::plugin::MakerInfo;

struct factoryClass {
  std::shared_ptr<framework::plugin::Plugin> plugin;
  framework::plugin::ClassID cid{};
  std::string name;
};

using factoryClassList = std::vector<factoryClass>;

// Registers the classes in order; on any failure nothing is published.
errors::Error RegisterClasses(const std::vector<std::shared_ptr<framework::plugin::Plugin>>& plugins);

// The published class list, or null before a successful registration.
std::shared_ptr<const factoryClassList> loadFactoryClasses();

const FactoryInfo& GlobalFactoryInfo();
void SetGlobalFactoryInfo(FactoryInfo info);

}  // namespace marlin::plugin
