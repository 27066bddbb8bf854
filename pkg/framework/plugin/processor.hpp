// The contract between the framework and a plug-in's processor. The framework
// holds the processor behind Processor only; every further capability is a second
// abstract interface that the same object may implement, discovered by cross-cast
// (dynamic_cast) at the moments the framework documents for each.
//
// Threads, named as a VST3 host has them (a format adapter keeps to the same split):
// the UI thread is the host's main thread, which creates and sets up instances,
// loads and saves state and runs the editor; the audio thread runs the process calls.
// The framework never calls one hook of an instance on two threads at once, except
// where a hook says so.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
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

namespace marlin::framework::plugin {

class Processor {
 public:
  virtual ~Processor() = default;

  // UI thread.
  virtual std::shared_ptr<bus::Configuration> GetBuses() = 0;
  // UI thread.
  virtual int32_t GetLatencySamples() = 0;
  // Any thread: the registry is made at construction and never replaced.
  virtual std::shared_ptr<param::Registry> GetParameters() = 0;
  // UI thread.
  virtual int32_t GetTailSamples() = 0;
  // UI thread: at instance initialisation and at every processing setup, never while
  // ProcessAudio runs.
  virtual errors::Error Initialize(double sampleRate, int32_t maxBlockSize) = 0;
  // Audio thread. No allocation, no lock, no I/O.
  virtual void ProcessAudio(process::Context& ctx) = 0;
  // UI thread.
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
  // UI thread, once.
  virtual errors::Error Terminate() = 0;
};

class ProcessingStateProcessor {
 public:
  virtual ~ProcessingStateProcessor() = default;
  // The thread the host switches processing on: the UI or the audio thread.
  virtual errors::Error SetProcessing(bool processing) = 0;
};

class OutputEventCapacityProvider {
 public:
  virtual ~OutputEventCapacityProvider() = default;
  // UI thread, at processing setup.
  virtual int32_t OutputEventCapacity(int32_t maxBlockSize) = 0;
};

class AutomationParameterProcessor {
 public:
  virtual ~AutomationParameterProcessor() = default;
  // Audio thread, between the chunks of a block, after the registry stored the value.
  // It may write the same parameter ControllerParameterChanged writes on the UI thread
  // at the same time: both must write by single atomic stores.
  virtual void AutomationParameterChanged(uint32_t id, double normalized) = 0;
};

class ControllerParameterProcessor {
 public:
  virtual ~ControllerParameterProcessor() = default;
  // UI thread (the host's controls or the editor), after the registry stored the value;
  // may run while AutomationParameterChanged runs on the audio thread (see there).
  virtual void ControllerParameterChanged(uint32_t id, double normalized) = 0;
};

class LatencyChangeProcessor {
 public:
  virtual ~LatencyChangeProcessor() = default;
  // UI thread, at instance creation. notify may be called from any thread.
  virtual void SetLatencyChangeNotifier(std::function<void()> notify) = 0;
};

struct MIDIControllerAssignmentResult {
  uint32_t id = 0;
  bool found = false;
};

class MIDIControllerMapper {
 public:
  virtual ~MIDIControllerMapper() = default;
  // UI thread.
  virtual MIDIControllerAssignmentResult MIDIControllerAssignment(int32_t busIndex, int16_t channel,
                                                                  int16_t controller) = 0;
};

class StatefulProcessor {
 public:
  virtual ~StatefulProcessor() = default;
  // UI thread, both; a load may run while the audio thread processes.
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
  // The audio thread while processing runs (a program change in a block, or a
  // selection the UI thread left for it), the UI thread otherwise; never on both at once.
  virtual void ApplyFactoryProgram(int32_t index) = 0;
  // UI thread, once, when the instance is made.
  virtual FactoryProgramList FactoryPrograms() = 0;
};

// Values a processor knows and an editor shows, which no host parameter carries (the
// editor reads them through EditorParameters::DisplayValue). Its IDs are the product's
// own and may not be those of host parameters.
class DisplayValueProvider {
 public:
  virtual ~DisplayValueProvider() = default;
  // Any thread, the audio thread included: a single atomic load per value, since the
  // UI thread reads while the audio thread may change it. (value, found)
  virtual std::pair<double, bool> DisplayValue(uint32_t id) const = 0;
};

class EditorStateProvider {
 public:
  virtual ~EditorStateProvider() = default;
  // UI thread, both.
  virtual errors::Error LoadEditorState(state::Reader& source) = 0;
  virtual errors::Error SaveEditorState(state::Writer& sink) = 0;
};

// Cross-cast to an optional interface; null when the processor does not offer it.
template <typename Optional>
Optional* As(Processor* p) {
  return dynamic_cast<Optional*>(p);
}

}  // namespace marlin::framework::plugin
