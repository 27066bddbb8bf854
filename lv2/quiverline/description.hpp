// Quiverline as the LV2 adapter sees it, shared by the DSP and the UI library and the
// program that writes the bundle's data files.
#pragma once

#include "lv2/bundle.hpp"
#include "lv2/plugin.hpp"

namespace quiverline::lv2 {

inline constexpr const char* kPluginURI = "urn:hollowmere:quiverline";
inline constexpr const char* kUIURI = "urn:hollowmere:quiverline#ui";

const marlin::lv2::PluginDescription& Description();
const marlin::lv2::UIDescription& UIDescription();
// What the bundle's .ttl files say beyond what the processor reports.
const marlin::lv2::BundleDescription& BundleDescription();

}  // namespace quiverline::lv2
