// The framework's instance: one per plug-in instance, answering the component,
// audio-processor and edit-controller calls for one processor.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/bus/bus.hpp"
#include "pkg/framework/plugin/driver.hpp"
#include "pkg/framework/plugin/processor.hpp"
#include "pkg/framework/process/context.hpp"

namespace marlin::plugin {

struct componentWrapper;
struct processResources;

// The host's processing setup as the instance receives it.
struct ProcessSetup {
  int32_t ProcessMode = 0;
  int32_t SymbolicSampleSize = 0;
  int32_t MaxSamplesPerBlock = 0;
  double SampleRate = 0;
};

// One parameter as the host's ParameterInfo receives it.
struct ParameterInfo {
  uint32_t ID = 0;
  std::string Title;
  std::string ShortTitle;
  std::string Units;
  int32_t StepCount = 0;
  double DefaultValue = 0;
  int32_t UnitID = 0;
  int32_t Flags = 0;
};

// The instance's program list as the host's ProgramListInfo receives it.
struct ProgramListInfo {
  int32_t ID = 0;
  std::string Name;
  int32_t ProgramCount = 0;
};

class componentImpl {
 public:
  explicit componentImpl(std::unique_ptr<framework::plugin::Processor> processor);
  ~componentImpl();

  componentImpl(const componentImpl&) = delete;
  componentImpl& operator=(const componentImpl&) = delete;

  framework::plugin::Processor& Processor() { return driver_.Processor(); }
  framework::plugin::HostCallObserver* Observer() const { return hostCallObserver_; }
  void SetWrapper(componentWrapper* w) { wrapper_ = w; }
  componentWrapper* Wrapper() const { return wrapper_; }

  // Builds the factory program list when the processor offers one.
  errors::Error attachFactoryPrograms() { return driver_.AttachFactoryPrograms(); }
  framework::plugin::FactoryProgramRules* Programs() const { return driver_.Programs(); }

  // Reports a host call to the processor when it observes them.
  void traceHostCall(const char* method, int64_t a = 0, int64_t b = 0, int64_t c = 0,
                     double f = 0) const;

  // IComponent
  errors::Error Initialize(void* hostContext);
  errors::Error Terminate();
  errors::Error SetIOMode(int32_t mode);
  int32_t GetBusCount(int32_t mediaType, int32_t direction);
  errors::Result<framework::bus::BusInfo> GetBusInfo(int32_t mediaType, int32_t direction, int32_t index);
  errors::Error ActivateBus(int32_t mediaType, int32_t direction, int32_t index, bool on);
  errors::Error SetActive(bool active);

  // IAudioProcessor
  errors::Error SetBusArrangements(const std::vector<uint64_t>& inputs, const std::vector<uint64_t>& outputs);
  errors::Result<uint64_t> GetBusArrangement(int32_t direction, int32_t index);
  errors::Error CanProcessSampleSize(int32_t symbolicSize);
  uint32_t GetLatencySamples();
  uint32_t GetTailSamples();
  errors::Error SetupProcessing(const ProcessSetup* setup);
  errors::Error SetProcessing(bool processing);

  // Process call; data is the host's ProcessData, borrowed for this call.
  errors::Error Process(void* data);

  // The component state stream (IComponent get/setState, and the edit controller's
  // calls unless the processor keeps an editor state of its own).
  errors::Result<std::vector<uint8_t>> GetState();
  errors::Error SetState(std::span<const uint8_t> stateData);
  // The processor's editor state, when it provides one.
  framework::plugin::EditorStateProvider* EditorStateProvider();
  errors::Result<std::shared_ptr<framework::param::Registry>> parameterRegistry();
  // Whether a program was applied since the last call (see factoryPrograms); the
  // host's UI thread.
  bool TakeUnannouncedProgram();

  // IEditController parameters
  int32_t GetParameterCount();
  errors::Result<ParameterInfo> GetParameterInfo(int32_t index);
  errors::Result<std::string> GetParamStringByValue(uint32_t id, double normalized);
  errors::Result<double> GetParamValueByString(uint32_t id, const std::string& text);
  double NormalizedParamToPlain(uint32_t id, double normalized);
  double PlainParamToNormalized(uint32_t id, double plain);
  double GetParamNormalized(uint32_t id);
  errors::Error SetParamNormalized(uint32_t id, double value);

  // IMidiMapping
  bool HasMIDIControllerMapping();
  errors::Result<uint32_t> GetMIDIControllerAssignment(int32_t busIndex, int16_t channel, int16_t controller);

  // IUnitInfo
  bool HasFactoryPrograms() const;
  errors::Result<ProgramListInfo> FactoryProgramListInfo();
  errors::Result<std::string> FactoryProgramName(int32_t listID, int32_t index);

  double SampleRate() const;
  int32_t MaxBlockSize() const { return maxBlockSize_; }
  bool Processing() const { return processing_.load(std::memory_order_acquire); }
  // The current process context; it stays valid while the caller holds it, even
  // across a processing setup that replaces it. Takes the instance lock: not for
  // the audio thread.
  std::shared_ptr<framework::process::Context> ProcessContext();

 private:
  // The bus configuration kept from initialisation, or, before it, the processor's
  // answer for this one query.
  std::shared_ptr<framework::bus::Configuration> fetchBuses();
  // Publishes a new process context (under mu_). A replaced one stays alive until no
  // process call can still be using it, and is freed here, never on the audio thread.
  void publishProcessResources(std::shared_ptr<processResources> next);
  // The processor, its programs and the rules every format renders by.
  framework::plugin::Driver driver_;
  framework::plugin::HostCallObserver* hostCallObserver_ = nullptr;
  std::shared_ptr<framework::bus::Configuration> busConfig_;
  std::atomic<uint64_t> sampleRateBits_{0};
  std::atomic<bool> processing_{false};
  int32_t maxBlockSize_ = framework::plugin::kDefaultMaxBlockSize;
  bool terminated_ = false;
  std::mutex mu_;
  componentWrapper* wrapper_ = nullptr;
  // The current process context: owned in processOwned_, read by process calls
  // through processCtx_, each of which counts itself in processCallsInFlight_.
  std::shared_ptr<processResources> processOwned_;                  // under mu_
  std::vector<std::shared_ptr<processResources>> retiredContexts_;  // under mu_
  std::atomic<processResources*> processCtx_{nullptr};
  std::atomic<int32_t> processCallsInFlight_{0};
};

}  // namespace marlin::plugin
