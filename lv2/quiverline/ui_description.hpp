// Quiverline's LV2 UI as the adapter sees it: the editor, the shapes of the control
// ports' parameters and the factory grain length from the output port, all without
// a processor.
#pragma once

#include "lv2/ui.hpp"

namespace quiverline::lv2 {

const marlin::lv2::UIDescription& UIDescription();

}  // namespace quiverline::lv2
