// Quiverline as the LV2 adapter sees it. The DSP library's description is here; the
// UI library's, which shares the URIs and the port order, is in ui_description.hpp.
// The ports here and in quiverline.ttl must agree.
#pragma once

#include <array>
#include <cstdint>

#include "lv2/plugin.hpp"
#include "plugins/pitch/quiverline/parameters.hpp"

namespace quiverline::lv2 {

inline constexpr const char* kPluginURI = "urn:hollowmere:quiverline";
inline constexpr const char* kUIURI = "urn:hollowmere:quiverline#ui";

// The parameter of each control input port, in port order.
inline constexpr std::array<uint32_t, 5> kControlPorts = {kSemitones, kGranularity, kStages, kMix, kProgram};

const marlin::lv2::PluginDescription& Description();

}  // namespace quiverline::lv2
