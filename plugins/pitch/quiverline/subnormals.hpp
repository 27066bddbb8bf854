// The last step of rendering: no single-precision subnormal leaves the plug-in.
// The grain engine's output decays through subnormals after some parameter jumps;
// a host that does not flush them passes them on, and a plug-in downstream may slow
// down badly on them. Each becomes a zero of the same sign; every normal sample
// stays exactly as the engine made it.
#pragma once

#include <span>

namespace quiverline {

void flushSubnormals(std::span<float> samples);

}  // namespace quiverline
