// The test executable's side of the test module's editor probe: the exported
// function the editor reports to, the replies it hands back, and the log it fills.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "testplugin/editor_probe.hpp"

namespace marlin::testhost {

using testplugin::EditorProbeReply;

struct EditorCall {
  std::string method;
  std::string text;
  std::array<int64_t, 4> ints{};
  double value = 0;
};

// Process-wide, as the probe is.
class EditorScript {
 public:
  // Forgets the log, the replies and the hooks. The initial size goes back to 300 × 200.
  static void Reset();
  // The reply for every later call of the method, until replaced.
  static void Reply(const std::string& method, const EditorProbeReply& reply);
  // Runs inside every later call of the method, before it answers.
  static void OnCall(const std::string& method, std::function<void(const EditorCall&)> hook);

  static std::vector<EditorCall> Calls();
  static std::vector<EditorCall> Of(const std::string& method);
  // The method names of the log in order, host calls included.
  static std::vector<std::string> Methods();
  // The error text of the last result record of a context operation ("StartTimer",
  // "RequestResize", "MarkDirty"); "(none)" when there is none.
  static std::string LastResult(const std::string& operation);
};

}  // namespace marlin::testhost
