// Registration of a product: its maker's factory information and its plug-in classes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/plugin/info.hpp"
#include "pkg/plugin/registration.hpp"

namespace marlin::product {

struct Product {
  std::string Name;
  plugin::FactoryInfo Factory;
  std::vector<std::shared_ptr<framework::plugin::Plugin>> Classes;
};

errors::Error Register(const Product& product);

// Register, where a failure is an unrecoverable start-up error: the process stops
// with the error's text on standard error.
void MustRegister(const Product& product);

}  // namespace marlin::product
