// The test module's start-up: registers the "Marlin Tests" product, whose classes are
// processors built to misbehave or to observe in ways the shipping plug-in never
// does. The module is built from the same core as Quiverline and loaded by the
// host-level tests only.
#include <memory>
#include <mutex>

#include "bridge/bridge.h"
#include "pkg/plugin/product.hpp"
#include "tests/testplugin/echo.hpp"
#include "tests/testplugin/editor.hpp"
#include "tests/testplugin/lifecycle.hpp"
#include "tests/testplugin/recorder.hpp"
#include "tests/testplugin/throwing.hpp"

extern "C" void CoreStartup(void) {
  static std::once_flag once;
  std::call_once(once, [] {
    marlin::plugin::MustRegisterProduct({"Marlin Tests",
                                          {"Marlin Tests", "", ""},
                                          {std::make_shared<marlin::testplugin::throwingClass>(),
                                           std::make_shared<marlin::testplugin::lifecycleClass>(),
                                           std::make_shared<marlin::testplugin::recorderClass>(),
                                           std::make_shared<marlin::testplugin::observerClass>(),
                                           std::make_shared<marlin::testplugin::echoClass>(),
                                           std::make_shared<marlin::testplugin::editorClass>()}});
  });
}

__attribute__((constructor)) static void testPluginsStartup() { CoreStartup(); }
