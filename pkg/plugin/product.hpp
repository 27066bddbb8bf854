// A product's registration with the VST3 module: its maker information becomes the
// factory's, its classes the factory's class list. Runs at module start-up only.
#pragma once

#include "pkg/errors/errors.hpp"
#include "pkg/framework/plugin/product.hpp"

namespace marlin::plugin {

errors::Error RegisterProduct(const framework::plugin::Product& product);

// RegisterProduct, where a failure is an unrecoverable start-up error: the process
// stops with the error's text on standard error.
void MustRegisterProduct(const framework::plugin::Product& product);

}  // namespace marlin::plugin
