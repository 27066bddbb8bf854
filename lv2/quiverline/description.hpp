// Quiverline as the LV2 adapter sees it, shared by the DSP and the UI library. The
// ports here and in quiverline.ttl must agree.
#pragma once

#include "lv2/plugin.hpp"

namespace quiverline::lv2 {

inline constexpr const char* kPluginURI = "urn:hollowmere:quiverline";
inline constexpr const char* kUIURI = "urn:hollowmere:quiverline#ui";

const marlin::lv2::PluginDescription& Description();
const marlin::lv2::UIDescription& UIDescription();

}  // namespace quiverline::lv2
