// The module side of the probe: finds the test executable's sink once and turns
// what a processor sees into plain records for it.
#pragma once

#include <cstdint>

#include "pkg/framework/plugin/processor.hpp"
#include "pkg/framework/process/context.hpp"
#include "tests/testplugin/probe.hpp"

namespace marlin::testplugin {

class probeClient {
 public:
  // Looks the sink up; not on the audio thread, since dlsym may lock.
  explicit probeClient(const void* owner);

  bool connected() const { return sink_ != nullptr; }
  // One ProcessAudio call, with the values of up to kProbeParams parameters.
  void processAudio(framework::process::Context& ctx, const uint32_t (&params)[kProbeParams]) const;
  void automation(uint32_t id, double value) const;
  void hostCall(const framework::plugin::HostCall& call) const;
  void note(ProbeKind kind, int64_t a, int64_t b = 0) const;

 private:
  ProbeRecord start(ProbeKind kind) const;

  ProbeSink sink_ = nullptr;
  uintptr_t owner_;
};

}  // namespace marlin::testplugin
