// What the test module's observing processors tell the test executable that loaded
// it. The module exports nothing but the VST3 entry points, so the direction is
// reversed: a test executable that wants the records defines and exports the
// function named kProbeSymbol, and the processors look it up in the process with
// dlsym when they are created. Without it they record nothing.
//
// Only plain records cross, so this header is all the two sides share.
#pragma once

#include <cstdint>

namespace marlin::testplugin {

inline constexpr const char* kProbeSymbol = "marlinTestsProbe";

inline constexpr int kProbeMaxChannels = 8;
inline constexpr int kProbeMaxBuses = 4;
inline constexpr int kProbeMaxEvents = 32;
inline constexpr int kProbeParams = 3;

enum class ProbeKind : int32_t {
  ProcessAudio = 1,
  Automation = 2,   // AutomationParameterChanged: ints[0] the ID, value the value
  HostCall = 3,     // ObserveHostCall: method, ints and value
  Terminate = 4,    // Terminate was called; ints[0] is 1 when it failed
  EventCapacity = 5,  // OutputEventCapacity was asked: ints[0] the block size, ints[1] the answer
  SetProcessing = 6,  // SetProcessing: ints[0] the flag, ints[1] 1 when refused
};

struct ProbeEvent {
  int32_t type;
  int32_t channel;
  int32_t data1;
  int32_t data2;
  int32_t offset;
};

struct ProbeTransport {
  bool isPlaying, isRecording, isCycling;
  double tempo;
  int32_t timeSigNumerator, timeSigDenominator;
  double projectTimeMusic, barPositionMusic, cycleStartMusic, cycleEndMusic;
  int64_t projectTimeSamples, continuousTimeSamples;
  int32_t samplesToNextClock;
  bool hasTempo, hasTimeSignature, hasMusicalTime, hasBarPosition, hasCycle, hasContinuousTime;
};

struct ProbeBus {
  int32_t channels;   // channels the bus view holds in this call
  const float* first; // its first channel's samples, or null
};

struct ProbeRecord {
  ProbeKind kind;
  uintptr_t processor;  // which processor instance recorded it
  const char* method;   // HostCall only; valid during the call
  int64_t ints[3];
  double value;

  // ProcessAudio only.
  int32_t numSamples;
  double sampleRate;
  int32_t numInputs, numOutputs;
  const float* inputs[kProbeMaxChannels];
  const float* outputs[kProbeMaxChannels];
  int32_t numInputBuses, numOutputBuses;  // -1 when the context has no bus views
  ProbeBus inputBuses[kProbeMaxBuses];
  ProbeBus outputBuses[kProbeMaxBuses];
  ProbeTransport transport;
  double params[kProbeParams];  // the recording processor's parameters, normalized
  int32_t numEvents;            // input events published for this call
  ProbeEvent events[kProbeMaxEvents];
};

using ProbeSink = void (*)(const ProbeRecord*);

// The Recorder's parameters, what it writes to its outputs, the sample rate at
// which its Initialize fails, and the value of parameter C at which its
// ProcessAudio throws (after recording the call).
inline constexpr uint32_t kRecorderParamA = 100;
inline constexpr uint32_t kRecorderParamB = 101;
inline constexpr uint32_t kRecorderParamC = 102;
inline constexpr float kRecorderOutput = 0.5f;
inline constexpr double kFailingSampleRate = 11111;
inline constexpr double kThrowingParamC = 0.125;
// The Observer refuses SetProcessing while parameter B is at 1.
inline constexpr double kRefusingParamB = 1;

}  // namespace marlin::testplugin
