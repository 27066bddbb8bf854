/*
 * Turns tempo into a length in samples and moves a playing transport by it: at 120 beats per
 * minute and 48000 Hz a beat is 24000 samples, so advancing 12000 adds 0.5 to ProjectTimeMusic.
 */
#include "pkg/framework/process/transport.hpp"

namespace marlin::framework::process {

double TransportInfo::GetSamplesPerBeat(double sampleRate) const {
  // Written as a negated comparison so that a NaN tempo is rejected as well.
  if (!HasTempo || !(Tempo > 0)) return 0;
  return (60 / Tempo) * sampleRate;
}

bool TransportInfo::Advance(int64_t samples, double sampleRate) {
  if (samples <= 0 || !IsPlaying) return false;
  ProjectTimeSamples += samples;
  if (HasContinuousTime) ContinuousTimeSamples += samples;
  const double spb = GetSamplesPerBeat(sampleRate);
  if (HasMusicalTime && spb > 0) ProjectTimeMusic = static_cast<double>(samples) / spb + ProjectTimeMusic;
  return true;
}

}  // namespace marlin::framework::process
