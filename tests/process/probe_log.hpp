// The test executable's side of the test module's probe: the exported sink the
// recording processors find by name, and the log it fills.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "testplugin/probe.hpp"

namespace marlin::testhost {

using testplugin::ProbeKind;

struct Recorded {
  ProbeKind kind;
  uintptr_t processor;
  std::string method;
  std::array<int64_t, 3> ints;
  double value;
  testplugin::ProbeRecord raw;  // raw.method is not valid after the call
};

// Process-wide, as the sink is. Records are kept only while enabled.
class ProbeLog {
 public:
  static void Clear();
  static void SetEnabled(bool on);
  static std::vector<Recorded> All();
  static std::vector<Recorded> Of(ProbeKind kind);
  // A compact text of the ProcessAudio and Automation records in order, e.g.
  // "A100=0.25 P512": "P<samples>" per ProcessAudio call, "A<id>=<value>" per
  // AutomationParameterChanged.
  static std::string Trace();
};

}  // namespace marlin::testhost
