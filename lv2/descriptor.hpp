// The LV2 descriptor of a plug-in: the C table whose functions recover the
// instance from the handle and make one call on it, each inside a containment that
// turns any failure into the callback's documented answer.
#pragma once

#include <lv2/core/lv2.h>

#include "lv2/plugin.hpp"

namespace marlin::lv2 {

// The description must outlive every instance (a product keeps it in static storage
// that is never destroyed).
const LV2_Descriptor* Descriptor(const PluginDescription* description);

}  // namespace marlin::lv2
