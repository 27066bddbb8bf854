#include "lv2/instance.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pkg/errors/format.hpp"

namespace marlin::lv2 {

namespace fw = framework;

errors::Result<std::unique_ptr<Instance>> Instance::New(const PluginDescription& description, double sampleRate,
                                                        const HostFeatures& host) {
  if (!description.CreateProcessor) return {nullptr, errors::New("the plug-in makes no processor")};
  if (!(sampleRate > 0) || !std::isfinite(sampleRate)) {
    return {nullptr, errors::Errorf("sample rate %v refused", {sampleRate})};
  }
  std::unique_ptr<Instance> self(new Instance());
  self->host_ = host;
  auto processor = description.CreateProcessor();
  if (!processor) return {nullptr, errors::New("the plug-in made no processor")};
  if (!processor->GetParameters()) return {nullptr, errors::New("the processor has no parameter registry")};
  auto driver = fw::plugin::Driver::New(std::move(processor));
  if (driver.err) return {nullptr, errors::Errorf("factory programs: %w", {driver.err})};
  self->driver_ = std::move(driver.value);
  self->registry_ = self->driver_->Parameters();

  // Sized once and never moved: the seen values are atomics.
  self->controls_ = std::vector<controlPort>(description.ControlPorts.size());
  for (size_t i = 0; i < description.ControlPorts.size(); ++i) {
    const uint32_t id = description.ControlPorts[i];
    fw::param::Parameter* p = self->registry_->Get(id);
    if (!p) return {nullptr, errors::Errorf("no parameter %d for a control port", {id})};
    self->controls_[i].param = p;
  }
  self->changes_.resize(self->controls_.size());
  for (uint32_t id : description.OutputPorts) self->outputPorts_.push_back({id, nullptr});
  self->displayValues_ = fw::plugin::As<fw::plugin::DisplayValueProvider>(&self->driver_->Processor());
  self->markSeenFromParameters();

  const int32_t maxBlock = host.MaxBlockLength > 0 ? host.MaxBlockLength : fw::plugin::kDefaultMaxBlockSize;
  if (auto err = self->driver_->Setup(sampleRate, maxBlock)) {
    return {nullptr, errors::Errorf("initialize processor: %w", {err})};
  }
  return {std::move(self), {}};
}

void Instance::markSeenFromParameters() {
  for (controlPort& port : controls_) {
    port.seen.store(static_cast<float>(port.param->GetPlain()), std::memory_order_relaxed);
  }
}

bool Instance::ConnectPort(uint32_t port, void* data) {
  if (port < kFirstControlPort) {
    audio_[port] = static_cast<float*>(data);
    return true;
  }
  const uint32_t control = port - kFirstControlPort;
  if (control < controls_.size()) {
    controls_[control].data = static_cast<const float*>(data);
    return true;
  }
  const size_t output = control - controls_.size();
  if (output >= outputPorts_.size()) return false;
  outputPorts_[output].data = static_cast<float*>(data);
  return true;
}

void Instance::Activate() { driver_->SetActive(true); }

void Instance::Deactivate() { driver_->SetActive(false); }

std::span<const fw::process::ParameterChange> Instance::collectPortChanges() {
  size_t count = 0;
  for (controlPort& port : controls_) {
    if (!port.data) continue;
    const float value = *port.data;
    // A non-finite value is no value: it is neither applied nor remembered.
    if (!std::isfinite(value) || value == port.seen.load(std::memory_order_relaxed)) continue;
    port.seen.store(value, std::memory_order_relaxed);
    // The VST3 host sends the normalized value of the plain one the user chose; the
    // same conversion here keeps both builds' edits identical.
    const double normalized = fw::param::clamp01(port.param->Normalize(static_cast<double>(value)));
    changes_[count++] = {port.param->ID(), normalized, 0};
  }
  return {changes_.data(), count};
}

void Instance::Run(uint32_t n) {
  const auto changes = collectPortChanges();
  float* outL = audio_[kAudioInputs];
  float* outR = audio_[kAudioInputs + 1];
  float* const inputs[] = {audio_[0], audio_[1]};
  float* const outputs[] = {outL, outR};
  const std::span<float* const> inputBus[] = {inputs};
  const std::span<float* const> outputBus[] = {outputs};
  const auto samples = static_cast<int32_t>(std::min<uint32_t>(n, std::numeric_limits<int32_t>::max()));
  // In place is allowed: the processor reads each sample before it writes it.
  driver_->Process({inputBus, outputBus, samples}, changes);
  // An output port left unconnected keeps the bus from mapping: what output there is
  // stays silent rather than holding whatever the host's buffer held.
  if (!outL || !outR) {
    if (outL) std::fill_n(outL, n, 0.0f);
    if (outR) std::fill_n(outR, n, 0.0f);
  }
  for (const outputPort& port : outputPorts_) {
    if (port.data)
      *port.data = displayValues_ ? static_cast<float>(displayValues_->DisplayValue(port.displayID).first) : 0.0f;
  }
}

errors::Result<std::vector<uint8_t>> Instance::SaveState() {
  auto bytes = driver_->SaveState();
  if (bytes.err) return {{}, errors::Errorf("save state: %w", {bytes.err})};
  return bytes;
}

std::vector<float> Instance::SeenPorts() const {
  std::vector<float> seen;
  seen.reserve(controls_.size());
  for (const controlPort& port : controls_) seen.push_back(port.seen.load(std::memory_order_relaxed));
  return seen;
}

errors::Error Instance::CheckSeenPorts(std::span<const float> seen) const {
  if (seen.size() != controls_.size()) {
    return errors::Errorf("%d seen port values for %d control ports", {seen.size(), controls_.size()});
  }
  for (float v : seen) {
    if (!std::isfinite(v)) return errors::New("a seen port value is not a number");
  }
  return {};
}

errors::Error Instance::RestoreState(std::span<const uint8_t> bytes, std::optional<std::span<const float>> seen) {
  // Seen values that cannot stand for the ports never cost the state its load.
  if (seen && CheckSeenPorts(*seen)) seen.reset();
  // The load also opens the echo window for the values it restored.
  if (auto err = driver_->LoadState(bytes)) return errors::Errorf("restore state: %w", {err});
  if (seen) {
    // The host sets its ports to the values it saved beside this state, which are the
    // ones the instance had seen then: they are no edit.
    for (size_t i = 0; i < controls_.size(); ++i) controls_[i].seen.store((*seen)[i], std::memory_order_relaxed);
    return {};
  }
  // Nothing says what the ports held: the restored values are taken as what they now
  // hold, so a host that leaves its ports at them (or sends them back) makes no edit.
  markSeenFromParameters();
  return {};
}

}  // namespace marlin::lv2
