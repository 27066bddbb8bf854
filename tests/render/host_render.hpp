// The reference for the render tool: the same render made directly through the dlopen
// host, the way the tool is meant to make it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "render/audio_files.hpp"
#include "vst3/vst3.h"

namespace marlin::testhost {

// A parameter change at a sample of the render, in plain units.
struct PlainPoint {
  int64_t sample;
  ParamID id;
  double plain;
};

// A new instance of the bundle's Quiverline class, set up for offline processing at
// the input's rate, processes the input in blocks of block frames (a mono input on
// both sides); each point reaches it in the block that holds its sample, at its
// offset there, converted by the plug-in's plainParamToNormalized. Returns the left
// and right outputs.
std::array<std::vector<float>, 2> HostRender(const std::string& bundle, const Audio& in, int32_t block,
                                             const std::vector<PlainPoint>& points);

}  // namespace marlin::testhost
