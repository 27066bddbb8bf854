#include "plugins/pitch/quiverline/parameters.hpp"

#include <utility>

#include "pkg/framework/param/builder.hpp"

namespace quiverline {

namespace fw = marlin::framework;

Controls newControls(fw::param::FormatFunc grainText) {
  Controls controls;
  controls[kSemitones] = fw::param::New(kSemitones, "Semitones").Range(-12, 12).Default(2).Build();
  controls[kGranularity] = fw::param::New(kGranularity, "Granularity")
                               .ShortName("Time")
                               .Unit("ms")
                               .Range(1, 1000)
                               .Default(1)
                               .Formatter(std::move(grainText), nullptr)
                               .Build();
  controls[kStages] = fw::param::New(kStages, "Stages").Range(2, 16).Default(kStageDefaults[0]).Steps(14).Build();
  controls[kMix] = fw::param::New(kMix, "Mix").Unit("%").Range(0, 100).Default(50).Build();
  return controls;
}

fw::plugin::FactoryProgramList factoryPrograms() {
  return {0, "Factory Programs", kProgram, {"Default", "Soft Flange", "Hard Flange", "WishyWoshy"}, 0};
}

}  // namespace quiverline
