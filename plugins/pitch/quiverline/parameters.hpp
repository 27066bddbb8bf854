// Quiverline's parameters as the processor and the editor both know them: their IDs,
// the factory grain length the editor shows, the program table's defaults, and the
// parameter objects themselves, made the same way for the processor's registry and for
// an editor that runs without a processor (the LV2 UI), so both convert values alike.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "pkg/framework/param/parameter.hpp"
#include "pkg/framework/plugin/processor.hpp"

namespace quiverline {

enum ParamID : uint32_t {
  kSemitones = 0,
  kGranularity = 1,
  kStages = 2,
  kMix = 3,
  kProgram = 4,
};

// The factory grain length is a value cell shaped like a parameter; it is never
// registered, so its ID only has to differ from the host-visible ones. The editor reads
// it by this ID as a display value.
inline constexpr uint32_t kFactoryGrainAliasID = 0x7FFFFFFF;

// Per factory program: the grain length (normalized, which for its 0..1 range is the
// plain length in seconds) and the stage count.
inline constexpr std::array<double, 4> kGrainDefaults = {0.2, 0.02, 0.04, 0.62};
inline constexpr std::array<double, 4> kStageDefaults = {5, 2, 4, 4};

// The four host parameters Semitones, Granularity, Stages and Mix, indexed by ParamID.
// grainText is Granularity's display text (none: the plain number).
using Controls = std::array<std::shared_ptr<marlin::framework::param::Parameter>, 4>;
Controls newControls(marlin::framework::param::FormatFunc grainText);

// The factory programs; their "Program" parameter has the ID kProgram.
marlin::framework::plugin::FactoryProgramList factoryPrograms();

}  // namespace quiverline
