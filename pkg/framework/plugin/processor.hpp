// The contract between the framework and a plug-in's processor. The framework
// holds the processor behind Processor only; every further capability is a second
// abstract interface that the same object may implement, discovered by cross-cast
// (dynamic_cast) at the moments the framework documents for each.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/errors/errors.hpp"

namespace marlin::framework::bus {
class Configuration;
}
namespace marlin::framework::param {
class Registry;
}
namespace marlin::framework::process {
class Context;
}
namespace marlin::framework::state {
class Reader;
class Writer;
}
namespace marlin::plugin {
struct EditorContext;
class EditorView;
}

namespace marlin::framework::plugin {

class Processor {
 public:
  virtual ~Processor() = default;

  virtual std::shared_ptr<bus::Configuration> GetBuses() = 0;
  virtual int32_t GetLatencySamples() = 0;
  virtual std::shared_ptr<param::Registry> GetParameters() = 0;
  virtual int32_t GetTailSamples() = 0;
  virtual errors::Error Initialize(double sampleRate, int32_t maxBlockSize) = 0;
  virtual void ProcessAudio(process::Context& ctx) = 0;
  virtual errors::Error SetActive(bool active) = 0;
};

// One host call as an observing processor sees it.
struct HostCall {
  // Always a string literal of the framework's, so reports allocate nothing even
  // when they come from the audio thread.
  std::string_view Method;
  std::array<int64_t, 3> Int{};
  double Float = 0;
};

class HostCallObserver {
 public:
  virtual ~HostCallObserver() = default;
  // Runs on the thread of the host call, the audio thread included: must not block.
  virtual void ObserveHostCall(const HostCall& call) = 0;
};

class TerminatingProcessor {
 public:
  virtual ~TerminatingProcessor() = default;
  virtual errors::Error Terminate() = 0;
};

class ProcessingStateProcessor {
 public:
  virtual ~ProcessingStateProcessor() = default;
  virtual errors::Error SetProcessing(bool processing) = 0;
};

class OutputEventCapacityProvider {
 public:
  virtual ~OutputEventCapacityProvider() = default;
  virtual int32_t OutputEventCapacity(int32_t maxBlockSize) = 0;
};

class AutomationParameterProcessor {
 public:
  virtual ~AutomationParameterProcessor() = default;
  virtual void AutomationParameterChanged(uint32_t id, double normalized) = 0;
};

class ControllerParameterProcessor {
 public:
  virtual ~ControllerParameterProcessor() = default;
  virtual void ControllerParameterChanged(uint32_t id, double normalized) = 0;
};

class LatencyChangeProcessor {
 public:
  virtual ~LatencyChangeProcessor() = default;
  virtual void SetLatencyChangeNotifier(std::function<void()> notify) = 0;
};

struct MIDIControllerAssignmentResult {
  uint32_t id = 0;
  bool found = false;
};

class MIDIControllerMapper {
 public:
  virtual ~MIDIControllerMapper() = default;
  virtual MIDIControllerAssignmentResult MIDIControllerAssignment(int32_t busIndex, int16_t channel,
                                                                  int16_t controller) = 0;
};

class StatefulProcessor {
 public:
  virtual ~StatefulProcessor() = default;
  virtual errors::Error LoadCustomState(state::Reader& source) = 0;
  virtual errors::Error SaveCustomState(state::Writer& sink) = 0;
};

// The factory programs a processor offers, described once.
struct FactoryProgramList {
  int32_t ID = 0;
  std::string Name;
  uint32_t ParameterID = 0;
  std::vector<std::string> Names;
  int32_t DefaultIndex = 0;
};

class FactoryProgramProvider {
 public:
  virtual ~FactoryProgramProvider() = default;
  virtual void ApplyFactoryProgram(int32_t index) = 0;
  virtual FactoryProgramList FactoryPrograms() = 0;
};

class EditorProvider {
 public:
  virtual ~EditorProvider() = default;
  // UI thread. The editor keeps its own copy of the context; null means no editor.
  virtual std::unique_ptr<marlin::plugin::EditorView> CreateEditor(const marlin::plugin::EditorContext& context) = 0;
};

class EditorStateProvider {
 public:
  virtual ~EditorStateProvider() = default;
  virtual errors::Error LoadEditorState(state::Reader& source) = 0;
  virtual errors::Error SaveEditorState(state::Writer& sink) = 0;
};

// Cross-cast to an optional interface; null when the processor does not offer it.
template <typename Optional>
Optional* As(Processor* p) {
  return dynamic_cast<Optional*>(p);
}

}  // namespace marlin::framework::plugin
