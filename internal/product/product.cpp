/*
 * Hands a product's factory information and then its classes to the plug-in registration, putting
 * the product's name before a failure.
 */
#include "internal/product/product.hpp"

#include <cstdio>
#include <cstdlib>

#include "pkg/errors/format.hpp"

namespace marlin::product {

errors::Error Register(const Product& product) {
  // A product without classes succeeds here, before its factory information is set.
  if (product.Classes.empty()) return {};
  if (!product.Factory.Empty()) plugin::SetGlobalFactoryInfo(product.Factory);
  if (auto err = plugin::RegisterClasses(product.Classes)) {
    return errors::Errorf("%s: %w", {product.Name, err});
  }
  return {};
}

void MustRegister(const Product& product) {
  if (auto err = Register(product)) {
    std::fprintf(stderr, "%s\n", err.Message().c_str());
    std::abort();
  }
}

}  // namespace marlin::product
