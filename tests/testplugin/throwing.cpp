/*
 * Hands SetActive to the base processor on every call but an instance's first, which throws.
 */
#include "tests/testplugin/throwing.hpp"

#include <stdexcept>

namespace marlin::testplugin {

throwingProcessor::throwingProcessor() : base_(framework::plugin::NewBaseProcessor()) {}

errors::Error throwingProcessor::SetActive(bool active) {
  if (!thrown_) {
    // Set before the throw, or every later call would throw as well; the base never sees the first
    // call.
    thrown_ = true;
    throw std::runtime_error(kThrowingMessage);
  }
  return base_->SetActive(active);
}

std::unique_ptr<framework::plugin::Processor> throwingClass::CreateProcessor() {
  return std::make_unique<throwingProcessor>();
}

framework::plugin::Info throwingClass::GetInfo() {
  return {"com.marlin.tests.throwing", "Throwing", "1.0.0", "Marlin Tests", "Fx"};
}

}  // namespace marlin::testplugin
