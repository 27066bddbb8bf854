/*
 * Reports what the processor is asked to do through its probe and leaves the rest to a base
 * processor holding parameters A, B and C. The constructor registers these before a host can ask
 * for them, and ProcessAudio reads them back by ID. The observer builds on the same base and
 * probe, and reports its refusals before returning them.
 */
#include "tests/testplugin/recorder.hpp"

#include <algorithm>
#include <stdexcept>

#include "pkg/framework/param/builder.hpp"

namespace marlin::testplugin {

namespace {

// The order fixes the slots of ProbeRecord::params: A is 0, B is 1, C is 2.
constexpr uint32_t kRecorded[kProbeParams] = {kRecorderParamA, kRecorderParamB, kRecorderParamC};

}  // namespace

recorderProcessor::recorderProcessor() : base_(framework::plugin::NewBaseProcessor()), probe_(this) {
  (void)base_->GetParameters()->Add(framework::param::New(kRecorderParamA, "A").Build(),
                                    framework::param::New(kRecorderParamB, "B").Build(),
                                    framework::param::New(kRecorderParamC, "C").Build());
}

errors::Error recorderProcessor::Initialize(double sampleRate, int32_t maxBlockSize) {
  // Returns before the base processor is initialized, so a refused rate leaves it untouched.
  if (sampleRate == kFailingSampleRate) return errors::New("recorder refuses this sample rate");
  return base_->Initialize(sampleRate, maxBlockSize);
}

void recorderProcessor::ProcessAudio(framework::process::Context& ctx) {
  // Must come before the throw, so that the failing call is recorded too; its outputs are then
  // left unfilled.
  probe_.processAudio(ctx, kRecorded);
  if (ctx.Param(kRecorderParamC) == kThrowingParamC) throw std::runtime_error("recorder forced failure");
  const auto n = static_cast<size_t>(ctx.NumSamples());
  for (auto ch : ctx.Output) std::fill_n(ch.begin(), std::min(n, ch.size()), kRecorderOutput);
}

errors::Error observerProcessor::Terminate() {
  // The first call reports 1 and fails; later calls report 0 and succeed.
  const bool refuse = !refused_;
  refused_ = true;
  probe_.note(ProbeKind::Terminate, refuse ? 1 : 0);
  return refuse ? errors::New("observer refuses its first terminate") : errors::Error{};
}

errors::Error observerProcessor::SetProcessing(bool processing) {
  const bool refuse = base_->GetParameters()->GetNormalized(kRecorderParamB).first == kRefusingParamB;
  probe_.note(ProbeKind::SetProcessing, processing ? 1 : 0, refuse ? 1 : 0);
  return refuse ? errors::New("observer refuses to change processing") : errors::Error{};
}

std::unique_ptr<framework::plugin::Processor> recorderClass::CreateProcessor() {
  return std::make_unique<recorderProcessor>();
}

framework::plugin::Info recorderClass::GetInfo() {
  return {"com.marlin.tests.recorder", "Recorder", "1.0.0", "Marlin Tests", "Fx"};
}

std::unique_ptr<framework::plugin::Processor> observerClass::CreateProcessor() {
  return std::make_unique<observerProcessor>();
}

framework::plugin::Info observerClass::GetInfo() {
  return {"com.marlin.tests.observer", "Observer", "1.0.0", "Marlin Tests", "Fx"};
}

}  // namespace marlin::testplugin
