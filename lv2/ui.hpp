// The LV2 UI side: the product's editor in an ui:X11UI, fed by the host's port
// events and editing through the host's port writes. It makes a processor of its own
// for the editor to read parameter shapes from and never sees the DSP instance.
#pragma once

#include <lv2/ui/ui.h>

#include "lv2/plugin.hpp"

namespace marlin::lv2 {

// The description must outlive every UI instance.
const LV2UI_Descriptor* UIDescriptor(const UIDescription* description);

}  // namespace marlin::lv2
