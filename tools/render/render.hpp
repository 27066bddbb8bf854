// The render itself: the source through the plug-in into the output, block by block.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/render/automation.hpp"
#include "tools/render/output.hpp"
#include "tools/render/plugin.hpp"
#include "tools/render/progress.hpp"
#include "tools/render/source.hpp"

namespace quiverline::render {

// Processes the source in blocks of up to block frames with the plug-in already
// started, and writes every block to out. Each change reaches the plug-in in the
// process call of the block that holds its sample, as a point at its offset in that
// block; changes on the same sample keep their order. A mono source is processed as
// two equal channels and written back as one. Returns the frames rendered.
int64_t Render(Source& source, HostedPlugin& plugin, std::vector<Change> changes, int32_t block, OutputFile& out,
               Progress& progress);

}  // namespace quiverline::render
