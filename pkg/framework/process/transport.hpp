// The host's transport for one block or chunk, copied out of the host's record so
// that a chunk can see it advanced to its own start.
#pragma once

#include <cstdint>

namespace marlin::framework::process {

struct TransportInfo {
  bool IsPlaying = false;
  bool IsRecording = false;
  bool IsCycling = false;
  double Tempo = 0;  // beats per minute
  int32_t TimeSigNumerator = 0;
  int32_t TimeSigDenominator = 0;
  double ProjectTimeMusic = 0;  // quarter notes
  double BarPositionMusic = 0;
  double CycleStartMusic = 0;
  double CycleEndMusic = 0;
  int64_t ProjectTimeSamples = 0;
  int64_t ContinuousTimeSamples = 0;
  int32_t SamplesToNextClock = 0;
  bool HasTempo = false;
  bool HasTimeSignature = false;
  bool HasMusicalTime = false;
  bool HasBarPosition = false;
  bool HasCycle = false;
  bool HasContinuousTime = false;

  // Samples per quarter note at the given rate; 0 without a valid positive tempo.
  double GetSamplesPerBeat(double sampleRate) const;

  // Moves a playing transport samples later: the sample positions, and the musical
  // position when a tempo gives its length. Bar position, cycle and clock keep the
  // block's values. Returns whether anything moved (not for a stopped transport or
  // samples <= 0).
  bool Advance(int64_t samples, double sampleRate);
};

}  // namespace marlin::framework::process
