/*
 * Each processor prints one fixed line once its base processor exists and another as its
 * destructor begins, before base_ is released.
 */
#include "tests/testplugin/lifecycle.hpp"

#include <cstdio>

namespace marlin::testplugin {

namespace {

// Flushes at once, so the line is out even if stderr is buffered and the process then dies.
void announce(const char* message) {
  std::fputs(message, stderr);
  std::fflush(stderr);
}

}  // namespace

lifecycleProcessor::lifecycleProcessor() : base_(framework::plugin::NewBaseProcessor()) {
  announce(kLifecycleCreated);
}

lifecycleProcessor::~lifecycleProcessor() { announce(kLifecycleDestroyed); }

std::unique_ptr<framework::plugin::Processor> lifecycleClass::CreateProcessor() {
  return std::make_unique<lifecycleProcessor>();
}

framework::plugin::Info lifecycleClass::GetInfo() {
  return {"com.marlin.tests.lifecycle", "Lifecycle", "1.0.0", "Marlin Tests", "Fx"};
}

}  // namespace marlin::testplugin
