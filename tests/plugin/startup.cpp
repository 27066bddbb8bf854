// The core leaves its start-up to the product linked with it (vst3/main.cpp in a
// module). This test program links the core without a product: its start-up
// registers nothing, so the class list stays unpublished.
#include "bridge/bridge.h"

extern "C" void CoreStartup(void) {}
