// A processor's whole state as one byte stream, the same in every format: the
// registered parameters' values, then the processor's own block when it keeps one
// (StatefulProcessor). The VST3 component state and the LV2 state carry these bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/plugin/processor.hpp"

namespace marlin::framework::plugin {

// Not the audio thread: it allocates.
errors::Result<std::vector<uint8_t>> SaveState(Processor& processor);

// Not the audio thread. Changes nothing unless the whole stream was understood. After
// a load, hosts send the restored values back; the registry's restored-value window is
// opened so that those echoes do not count as edits (which would clear what only an
// edit may clear, such as Quiverline's startup overrides).
errors::Error LoadState(Processor& processor, std::span<const uint8_t> bytes);

}  // namespace marlin::framework::plugin
