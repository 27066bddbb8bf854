#include "lv2/instance.hpp"

#include <algorithm>
#include <cmath>

#include "pkg/errors/format.hpp"
#include "pkg/framework/plugin/state.hpp"

namespace marlin::lv2 {

namespace fw = framework;

namespace {

// What an instance sizes its context for when the host names no maximum block.
constexpr int32_t kDefaultMaxBlock = 8192;

}  // namespace

errors::Result<std::unique_ptr<Instance>> Instance::New(const PluginDescription& description, double sampleRate,
                                                        const HostFeatures& host) {
  if (!description.CreateProcessor) return {nullptr, errors::New("the plug-in makes no processor")};
  if (!(sampleRate > 0) || !std::isfinite(sampleRate)) {
    return {nullptr, errors::Errorf("sample rate %v refused", {sampleRate})};
  }
  std::unique_ptr<Instance> self(new Instance());
  self->host_ = host;
  self->processor_ = description.CreateProcessor();
  if (!self->processor_) return {nullptr, errors::New("the plug-in made no processor")};
  self->registry_ = self->processor_->GetParameters();
  if (!self->registry_) return {nullptr, errors::New("the processor has no parameter registry")};
  self->automation_ = fw::plugin::As<fw::plugin::AutomationParameterProcessor>(self->processor_.get());

  auto programs = NewPrograms(*self->processor_, self->registry_);
  if (programs.err) return {nullptr, errors::Errorf("factory programs: %w", {programs.err})};
  self->programs_ = std::move(programs.value);

  // Sized once and never moved: the seen values are atomics.
  self->controls_ = std::vector<controlPort>(description.ControlPorts.size());
  for (size_t i = 0; i < description.ControlPorts.size(); ++i) {
    const uint32_t id = description.ControlPorts[i];
    fw::param::Parameter* p = self->registry_->Get(id);
    if (!p) return {nullptr, errors::Errorf("no parameter %d for a control port", {id})};
    self->controls_[i].param = p;
    self->controls_[i].program = self->programs_ && id == self->programs_->ParameterID();
  }
  for (const auto& read : description.OutputPorts) self->outputPorts_.push_back({&read, nullptr});
  self->markSeenFromParameters();

  self->maxBlock_ = host.MaxBlockLength > 0 ? host.MaxBlockLength : kDefaultMaxBlock;
  if (auto err = self->processor_->Initialize(sampleRate, self->maxBlock_)) {
    return {nullptr, errors::Errorf("initialize processor: %w", {err})};
  }
  self->ctx_ = std::make_unique<fw::process::Context>(self->registry_, self->maxBlock_, 1);
  self->ctx_->SampleRate = sampleRate;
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

void Instance::Activate() { processor_->SetActive(true); }

void Instance::Deactivate() { processor_->SetActive(false); }

void Instance::applyChange(controlPort& port, float value) {
  port.seen.store(value, std::memory_order_relaxed);
  // The VST3 host sends the normalized value of the plain one the user chose; the
  // same conversion here keeps both builds' edits identical.
  const double normalized = fw::param::clamp01(port.param->Normalize(static_cast<double>(value)));
  if (port.program) {
    programs_->Apply(static_cast<int32_t>(std::trunc(port.param->Denormalize(normalized))));
    return;
  }
  if (ctx_->ApplyParameterChange({port.param->ID(), normalized, 0}) && automation_) {
    automation_->AutomationParameterChanged(port.param->ID(), normalized);
  }
}

void Instance::applyPortChanges() {
  // A non-finite value is no value: it is neither applied nor remembered.
  auto changed = [](const controlPort& port, float& value) {
    if (!port.data) return false;
    value = *port.data;
    return std::isfinite(value) && value != port.seen.load(std::memory_order_relaxed);
  };
  float value = 0;
  for (controlPort& port : controls_) {
    if (port.program && changed(port, value)) applyChange(port, value);
  }
  for (controlPort& port : controls_) {
    if (!port.program && changed(port, value)) applyChange(port, value);
  }
}

void Instance::Run(uint32_t n) {
  applyPortChanges();
  runAudio(n);
  for (const outputPort& port : outputPorts_) {
    if (port.data) *port.data = (*port.read)(*processor_);
  }
}

void Instance::runAudio(uint32_t n) {
  float* outL = audio_[kAudioInputs];
  float* outR = audio_[kAudioInputs + 1];
  const float* inL = audio_[0];
  const float* inR = audio_[1];
  if (!inL || !inR || !outL || !outR) {
    // Nothing to read from or nowhere to write: what output there is stays silent.
    if (outL) std::fill_n(outL, n, 0.0f);
    if (outR) std::fill_n(outR, n, 0.0f);
    return;
  }
  // In place is allowed: the processor reads each sample before it writes it.
  uint32_t done = 0;
  while (done < n) {
    const auto count = static_cast<size_t>(std::min<uint32_t>(n - done, static_cast<uint32_t>(maxBlock_)));
    inputs_ = {fw::process::Channel(const_cast<float*>(inL) + done, count),
               fw::process::Channel(const_cast<float*>(inR) + done, count)};
    outputs_ = {fw::process::Channel(outL + done, count), fw::process::Channel(outR + done, count)};
    ctx_->Input = inputs_;
    ctx_->Output = outputs_;
    ctx_->SetNumSamples(static_cast<int32_t>(count));
    processor_->ProcessAudio(*ctx_);
    done += static_cast<uint32_t>(count);
  }
}

errors::Result<std::vector<uint8_t>> Instance::SaveState() {
  auto bytes = fw::plugin::SaveState(*processor_);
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
  // LoadState also opens the echo window for the values it restored.
  if (auto err = fw::plugin::LoadState(*processor_, bytes)) return errors::Errorf("restore state: %w", {err});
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
