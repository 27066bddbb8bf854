// What a product tells the LV2 adapter about one plug-in: its URI, how to make its
// processor, and which parameter each control input port carries. The audio ports
// come first, stereo in (0, 1) and stereo out (2, 3); the control inputs follow in
// the order given, as the bundle's .ttl lists them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pkg/framework/plugin/processor.hpp"

namespace marlin::lv2 {

inline constexpr uint32_t kAudioInputs = 2;
inline constexpr uint32_t kAudioOutputs = 2;
inline constexpr uint32_t kFirstControlPort = kAudioInputs + kAudioOutputs;

struct PluginDescription {
  const char* URI = nullptr;
  // Any thread the host instantiates on. Null or a throw: the instance is refused.
  std::function<std::unique_ptr<framework::plugin::Processor>()> CreateProcessor;
  // Parameter ID per control input port, in port order. The processor's factory
  // program parameter, when it has one, is among them.
  std::vector<uint32_t> ControlPorts;
  // Control output ports, after the inputs: each carries one of the processor's display
  // values (framework::plugin::DisplayValueProvider) by its ID, read at the end of every
  // run, so that a UI shows what only the processor knows.
  std::vector<uint32_t> OutputPorts;
  // The state property the whole state is saved under.
  const char* StateKey = nullptr;
  // The property beside it that keeps the value the instance last saw on each control
  // input port, so a reload tells a host's saved port values from edits.
  const char* SeenPortsKey = nullptr;
};

}  // namespace marlin::lv2
