// Quiverline as the LV2 adapter sees it: the DSP library's description, what the
// bundle's data files say beyond it (for the program that writes them), and the
// control ports both libraries share. The UI library's description, which shares the
// URIs and the port order, is in ui_description.hpp.
#pragma once

#include <lv2/units/units.h>

#include <array>
#include <cstdint>

#include "lv2/bundle.hpp"
#include "lv2/plugin.hpp"
#include "plugins/pitch/quiverline/parameters.hpp"

namespace quiverline::lv2 {

inline constexpr const char* kPluginURI = "urn:hollowmere:quiverline";
inline constexpr const char* kUIURI = "urn:hollowmere:quiverline#ui";

// The control input ports in port order: the parameter each carries and what the
// bundle's data files say of it that the parameter does not.
struct ControlPort {
  uint32_t ID;
  marlin::lv2::ControlPortText Text;
};
inline constexpr std::array<ControlPort, 5> kControlPortTable = {{
    {kSemitones, {"semitones", LV2_UNITS__semitone12TET}},
    {kGranularity, {"granularity"}},
    {kStages, {"stages"}},
    {kMix, {"mix"}},
    {kProgram, {"program"}},
}};

// The parameter of each control input port, in port order.
inline constexpr std::array<uint32_t, kControlPortTable.size()> kControlPorts = [] {
  std::array<uint32_t, kControlPortTable.size()> ids{};
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = kControlPortTable[i].ID;
  return ids;
}();

const marlin::lv2::PluginDescription& Description();
const marlin::lv2::BundleDescription& BundleDescription();

}  // namespace quiverline::lv2
