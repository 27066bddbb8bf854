/*
 * Answers the host's component and bus-related audio-processor calls for one plug-in instance by
 * forwarding them to the processor held in driver_. Host-facing calls report themselves to the
 * optional observer before doing anything else, so refused calls are observed too. Bus queries go
 * through fetchBuses, which works before initialisation as well, while bus activation needs the
 * configuration that Initialize keeps. Terminate and SetActive change shared state under mu_.
 */
#include "pkg/plugin/component.hpp"

#include <bit>

#include "pkg/errors/format.hpp"
#include "pkg/plugin/process_resources.hpp"
#include "pkg/vst3/errors.hpp"

namespace marlin::plugin {

using framework::plugin::As;

componentImpl::componentImpl(std::unique_ptr<framework::plugin::Processor> processor)
    : driver_(std::move(processor)) {
  // The observer is the processor itself seen through another interface, so this pointer does not
  // own it and is valid only as long as driver_ keeps that processor.
  hostCallObserver_ = As<framework::plugin::HostCallObserver>(&driver_.Processor());
  processOwned_ = newInitialProcessResources(driver_.Parameters());
  // Publishes the raw pointer only once processOwned_ holds the resources, so a context is in
  // place before any setup call arrives.
  processCtx_.store(processOwned_.get(), std::memory_order_seq_cst);
}

componentImpl::~componentImpl() = default;

void componentImpl::traceHostCall(const char* method, int64_t a, int64_t b, int64_t c, double f) const {
  if (!hostCallObserver_) return;
  framework::plugin::HostCall call;
  call.Method = method;
  call.Int = {a, b, c};
  call.Float = f;
  hostCallObserver_->ObserveHostCall(call);
}

// The bus configuration is kept only when the driver succeeds; after a failure, busConfig_ stays
// as it was. The sample rate used here is provisional.
errors::Error componentImpl::Initialize(void* /*hostContext*/) {
  traceHostCall("IComponent.initialize");
  if (auto err = driver_.Initialize(framework::plugin::kProvisionalSampleRate, maxBlockSize_)) return err;
  busConfig_ = Processor().GetBuses();
  return {};
}

// A processor without the terminating interface succeeds at once. Otherwise its Terminate succeeds
// at most once: later calls return early, but a failed attempt leaves terminated_ unset, so the
// next call tries again.
errors::Error componentImpl::Terminate() {
  traceHostCall("IComponent.terminate");
  auto* terminating = As<framework::plugin::TerminatingProcessor>(&Processor());
  if (!terminating) return {};
  std::lock_guard lock(mu_);
  if (terminated_) return {};
  if (auto err = terminating->Terminate()) return err;
  terminated_ = true;
  return {};
}

errors::Error componentImpl::SetIOMode(int32_t mode) {
  traceHostCall("IComponent.setIoMode", mode);
  return {};
}

std::shared_ptr<framework::bus::Configuration> componentImpl::fetchBuses() {
  if (busConfig_) return busConfig_;
  return Processor().GetBuses();
}

int32_t componentImpl::GetBusCount(int32_t mediaType, int32_t direction) {
  traceHostCall("IComponent.getBusCount", mediaType, direction);
  auto config = fetchBuses();
  return config ? config->GetBusCount(mediaType, direction) : 0;
}

errors::Result<framework::bus::BusInfo> componentImpl::GetBusInfo(int32_t mediaType, int32_t direction,
                                                                 int32_t index) {
  traceHostCall("IComponent.getBusInfo", mediaType, direction, index);
  auto config = fetchBuses();
  if (!config) return {{}, vst3::ErrNotImplemented};
  auto info = config->GetBusInfo(mediaType, direction, index);
  if (!info) return {{}, vst3::ErrNotImplemented};
  return {framework::bus::ToBusInfo(*info), {}};
}

// Does not use fetchBuses: the active flag has to be set on the configuration kept by the
// instance, so before Initialize this reports the bus as not found.
errors::Error componentImpl::ActivateBus(int32_t mediaType, int32_t direction, int32_t index, bool on) {
  traceHostCall("IComponent.activateBus", mediaType, direction, index, on ? 1 : 0);
  if (!busConfig_) return framework::bus::ErrBusNotFound;
  return busConfig_->SetBusActive(mediaType, direction, index, on);
}

errors::Error componentImpl::SetActive(bool active) {
  traceHostCall("IComponent.setActive", active ? 1 : 0);
  std::lock_guard lock(mu_);
  // Drops queued parameter changes and events before the driver is deactivated, so that they do
  // not carry over into the next activation.
  if (!active) {
    if (processOwned_) {
      processOwned_->ctx.ResetParameterChanges();
      processOwned_->ctx.ClearAllEvents();
    }
  }
  return driver_.SetActive(active);
}

// Accepts only the layout the processor already has and changes nothing. With a single two-channel
// input bus, inputs must hold exactly one entry equal to SpeakerArrangement(2); two entries fail
// the size check, and another arrangement fails the comparison.
errors::Error componentImpl::SetBusArrangements(const std::vector<uint64_t>& inputs,
                                                const std::vector<uint64_t>& outputs) {
  traceHostCall("IAudioProcessor.setBusArrangements", static_cast<int64_t>(inputs.size()),
                static_cast<int64_t>(outputs.size()));
  auto config = fetchBuses();
  if (!config) return vst3::ErrInvalidArgument;
  auto check = [&](const std::vector<uint64_t>& given, framework::bus::Direction dir) -> errors::Error {
    std::vector<const framework::bus::Info*> buses;
    for (const auto& b : config->AudioBuses()) {
      if (b.Direction == dir) buses.push_back(&b);
    }
    if (given.size() != buses.size()) return vst3::ErrInvalidArgument;
    for (size_t i = 0; i < given.size(); ++i) {
      if (given[i] != framework::bus::SpeakerArrangement(buses[i]->ChannelCount)) {
        return vst3::ErrInvalidArgument;
      }
    }
    return {};
  };
  if (auto err = check(inputs, framework::bus::Direction::Input)) return err;
  return check(outputs, framework::bus::Direction::Output);
}

errors::Result<uint64_t> componentImpl::GetBusArrangement(int32_t direction, int32_t index) {
  traceHostCall("IAudioProcessor.getBusArrangement", direction, index);
  auto config = fetchBuses();
  if (!config) return {0, framework::bus::ErrBusNotFound};
  auto info = config->GetBusInfo(static_cast<int32_t>(framework::bus::MediaType::Audio), direction, index);
  if (!info) return {0, framework::bus::ErrBusNotFound};
  return {framework::bus::SpeakerArrangement(info->ChannelCount), {}};
}

errors::Error componentImpl::CanProcessSampleSize(int32_t symbolicSize) {
  traceHostCall("IAudioProcessor.canProcessSampleSize", symbolicSize);
  // In VST3, 0 means 32-bit samples and 1 means 64-bit, so only 32-bit processing is accepted.
  return symbolicSize == 0 ? errors::Error{} : vst3::ErrNotImplemented;
}

uint32_t componentImpl::GetLatencySamples() {
  traceHostCall("IAudioProcessor.getLatencySamples");
  return static_cast<uint32_t>(Processor().GetLatencySamples());
}

uint32_t componentImpl::GetTailSamples() {
  traceHostCall("IAudioProcessor.getTailSamples");
  return static_cast<uint32_t>(Processor().GetTailSamples());
}

// The rate is stored as its bit pattern in an atomic integer: 48000.0 is held as
// 0x40E7700000000000. The initial zero bits read back as 0.0, meaning no rate has been stored yet.
double componentImpl::SampleRate() const {
  return std::bit_cast<double>(sampleRateBits_.load(std::memory_order_acquire));
}

}  // namespace marlin::plugin
