// The module's start-up: registers Quiverline before any export answers. The bridge's
// entry points call CoreStartup first; the constructor below also runs it while the
// library is being loaded, so even the first call finds the class list in place.
// The module carries the editor, which the class offers. Start-up also builds the
// caption glyph table, so that opening an editor never waits for font rendering.
#include <cstdio>
#include <exception>
#include <mutex>

#include "bridge/bridge.h"
#include "pkg/plugin/product.hpp"
#include "plugins/pitch/quiverline/editor/editor_captions.hpp"
#include "plugins/pitch/quiverline/editor/editor_x11_linux.hpp"
#include "plugins/pitch/quiverline/product.hpp"

extern "C" void CoreStartup(void) {
  static std::once_flag once;
  std::call_once(once, [] {
    marlin::plugin::MustRegisterProduct(quiverline::NewProduct(quiverline::newEditor));
    // Runs inside the host's dlopen: a failure must not end the host. The first
    // paint tries again, inside the view's failure containment.
    try {
      quiverline::captionTable();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "marlin: caption glyph table: %s\n", e.what());
    }
  });
}

__attribute__((constructor)) static void quiverlineStartup() { CoreStartup(); }
