// Processing setup and the process call.
#include <bit>

#include "pkg/errors/format.hpp"
#include "pkg/plugin/component.hpp"
#include "pkg/vst3/errors.hpp"

namespace marlin::plugin {

using framework::plugin::As;

errors::Error componentImpl::SetupProcessing(const ProcessSetup* setup) {
  std::lock_guard lock(mu_);
  if (!setup) return errors::New("setup processing: nil process setup");
  traceHostCall("IAudioProcessor.setupProcessing", setup->MaxSamplesPerBlock, setup->ProcessMode,
                setup->SymbolicSampleSize, setup->SampleRate);
  sampleRateBits_.store(std::bit_cast<uint64_t>(setup->SampleRate), std::memory_order_release);
  if (setup->MaxSamplesPerBlock > 0) maxBlockSize_ = setup->MaxSamplesPerBlock;
  if (auto err = processor_->Initialize(setup->SampleRate, maxBlockSize_)) {
    return errors::Errorf("setup processing: initialize processor: %w", {err});
  }
  if (!busConfig_) busConfig_ = processor_->GetBuses();
  // The process context built from this setup arrives with the processing framework;
  // until then a setup prepares the processor but cannot process audio.
  return vst3::ErrNotImplemented;
}

errors::Error componentImpl::SetProcessing(bool processing) {
  traceHostCall("IAudioProcessor.setProcessing", processing ? 1 : 0);
  if (auto* p = As<framework::plugin::ProcessingStateProcessor>(processor_.get())) {
    if (auto err = p->SetProcessing(processing)) return err;
  }
  // The program list's processing mark is up before processing starts and down only
  // after it stopped, so a controller-side selection is never applied on the UI
  // thread while the audio thread may be applying one too.
  if (processing && programs_) programs_->markProcessing(true);
  processing_.store(processing, std::memory_order_release);
  if (!processing && programs_) programs_->markProcessing(false);
  return {};
}

errors::Error componentImpl::Process(void* /*data*/) { return vst3::ErrNotImplemented; }

}  // namespace marlin::plugin
