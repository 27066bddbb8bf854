#include "plugins/pitch/quiverline/processor.hpp"

#include <cmath>

namespace quiverline {

processor::processor() : base_(marlin::framework::plugin::NewBaseProcessor()) {}

std::unique_ptr<processor> newProcessor() { return std::make_unique<processor>(); }

marlin::errors::Error processor::Initialize(double sampleRate, int32_t maxBlockSize) {
  if (!(sampleRate > 0) || !(sampleRate < 2147483647.0)) {
    return marlin::errors::New("invalid Quiverline sample rate");
  }
  base_->setSampleRate(sampleRate);
  return base_->runInitializeHook(sampleRate, maxBlockSize);
}

void processor::ProcessAudio(marlin::framework::process::Context&) {
  // Rendering arrives with the grain engine wiring; the framework does not call this
  // before the process call exists.
}

}  // namespace quiverline
