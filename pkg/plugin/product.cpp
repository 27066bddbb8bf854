/*
 * Registers a product's maker information and classes, passing a failure back or, in the second
 * form, ending the process.
 */
#include "pkg/plugin/product.hpp"

#include <cstdio>
#include <cstdlib>

#include "pkg/errors/format.hpp"
#include "pkg/plugin/registration.hpp"

namespace marlin::plugin {

errors::Error RegisterProduct(const framework::plugin::Product& product) {
  // A product without classes counts as success and leaves the factory information untouched.
  if (product.Classes.empty()) return {};
  if (!product.Factory.Empty()) SetGlobalFactoryInfo(product.Factory);
  if (auto err = RegisterClasses(product.Classes)) {
    // The product's name is put before the error.
    return errors::Errorf("%s: %w", {product.Name, err});
  }
  return {};
}

void MustRegisterProduct(const framework::plugin::Product& product) {
  if (auto err = RegisterProduct(product)) {
    std::fprintf(stderr, "%s\n", err.Message().c_str());
    std::abort();
  }
}

}  // namespace marlin::plugin
