// What a product tells the CLAP adapter about its one plug-in: the descriptor's texts
// and the plug-in class that makes its processors and its editor. The audio ports are
// fixed: one stereo input and one stereo output, both main, an in-place pair.
#pragma once

#include <memory>
#include <vector>

#include "pkg/framework/plugin/info.hpp"

namespace marlin::clap {

inline constexpr uint32_t kAudioChannels = 2;

struct PluginDescription {
  // The descriptor's texts; id, name, vendor and version usually come from the class's
  // Info, the rest is what only a CLAP host asks for.
  const char* ID = nullptr;
  const char* Name = nullptr;
  const char* Vendor = nullptr;
  const char* URL = "";
  const char* Version = nullptr;
  const char* Summary = "";
  // Feature strings, without the terminating null the descriptor adds.
  std::vector<const char*> Features;
  // Makes the processor of each instance and, on the host's main thread, its editor
  // (none when CreateEditor answers null). Never null; lives as long as the library.
  std::shared_ptr<framework::plugin::Plugin> Class;
};

}  // namespace marlin::clap
