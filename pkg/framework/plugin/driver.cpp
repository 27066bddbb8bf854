/*
 * Sets a processor up, passes main-thread values and state to it, and readies the kept context for
 * each piece of a block; the rendering itself is in the header's templates. Setup has to succeed
 * before BeginBlock, which dereferences the context made there and reuses the pointer lists sized
 * there. Program selections go to the program rules when the processor offers programs.
 */
#include "pkg/framework/plugin/driver.hpp"

#include <algorithm>
#include <cmath>

#include "pkg/errors/kinds.hpp"
#include "pkg/framework/bus/bus.hpp"
#include "pkg/framework/plugin/state.hpp"

namespace marlin::framework::plugin {

namespace {

const errors::Error& errNoRegistry = errors::Fixed("processor has no parameter registry");

// One pointer list per audio bus of a direction, each with room for its channels.
std::vector<std::vector<float*>> pointerLists(const bus::Configuration& config, bus::Direction dir) {
  std::vector<std::vector<float*>> lists;
  for (const auto& b : config.AudioBuses()) {
    // Inactive buses get a list too, so that list i stays bus i of its direction; a negative
    // channel count gives an empty list.
    if (b.Direction == dir) lists.emplace_back(static_cast<size_t>(std::max(b.ChannelCount, 0)), nullptr);
  }
  return lists;
}

}  // namespace

Driver::Driver(std::unique_ptr<plugin::Processor> processor) : processor_(std::move(processor)) {
  if (!processor_) return;
  registry_ = processor_->GetParameters();
  // Both are raw pointers into the object processor_ owns, null when it lacks the interface;
  // looked up once here, they spare the audio thread a cast per change.
  automation_ = As<AutomationParameterProcessor>(processor_.get());
  controller_ = As<ControllerParameterProcessor>(processor_.get());
}

errors::Result<std::unique_ptr<Driver>> Driver::New(std::unique_ptr<plugin::Processor> processor) {
  if (!processor) return {nullptr, errors::ErrInvalidArgument};
  auto d = std::make_unique<Driver>(std::move(processor));
  if (!d->registry_) return {nullptr, errNoRegistry};
  if (auto err = d->AttachFactoryPrograms()) return {nullptr, err};
  return {std::move(d), {}};
}

errors::Error Driver::AttachFactoryPrograms() {
  auto* provider = As<FactoryProgramProvider>(processor_.get());
  if (!provider) return {};
  auto rules = NewFactoryProgramRules(*provider, registry_);
  if (rules.err) return rules.err;
  programs_ = std::move(rules.value);
  return {};
}

errors::Error Driver::Initialize(double sampleRate, int32_t maxBlockSize) {
  return processor_->Initialize(sampleRate, maxBlockSize);
}

errors::Error Driver::Setup(double sampleRate, int32_t maxBlockSize) {
  const int32_t blockSize = std::max(maxBlockSize, 0);
  if (auto err = Initialize(sampleRate, blockSize)) return err;
  sampleRate_ = sampleRate;
  // At least 1, because ProcessChanges advances by this length: at 0 its loop would never get
  // through a block that has samples.
  maxBlockSize_ = std::max(blockSize, 1);
  ctx_ = std::make_unique<process::Context>(registry_, blockSize, process::ParameterChangeCapacity(blockSize));
  pieceInputs_.clear();
  pieceOutputs_.clear();
  if (auto buses = processor_->GetBuses()) {
    ctx_->AttachBuses(buses);
    pieceInputs_ = pointerLists(*buses, bus::Direction::Input);
    pieceOutputs_ = pointerLists(*buses, bus::Direction::Output);
  }
  return {};
}

errors::Error Driver::SetActive(bool active) {
  if (!active && ctx_) {
    ctx_->ResetParameterChanges();
    ctx_->ClearAllEvents();
  }
  return processor_->SetActive(active);
}

void Driver::MarkProcessing(bool on) {
  if (programs_) programs_->MarkProcessing(on);
}

errors::Error Driver::SetFromController(uint32_t id, double normalized) {
  // Program selections leave here, before the finite check and the clamp, so the rules get the
  // value as it was given.
  if (programs_ && id == programs_->List().ParameterID) return programs_->SelectFromController(normalized);
  if (!registry_) return errNoRegistry;
  param::Parameter* p = registry_->Get(id);
  if (!p) return errors::ErrInvalidArgument;
  if (!std::isfinite(normalized)) return {};
  const double clamped = std::clamp(normalized, 0.0, 1.0);
  // Compared after clamping, so 1.2 is tested and stored as 1.0; an echo returns before both the
  // store and the notification.
  if (p->EchoesRestored(clamped)) return {};
  p->SetNormalized(clamped);
  if (controller_) controller_->ControllerParameterChanged(id, clamped);
  return {};
}

errors::Result<std::vector<uint8_t>> Driver::SaveState() { return plugin::SaveState(*processor_); }

errors::Error Driver::LoadState(std::span<const uint8_t> bytes) {
  // The load comes first: when it fails, a waiting program selection is kept.
  if (auto err = plugin::LoadState(*processor_, bytes)) return err;
  if (programs_) programs_->DiscardPending();
  return {};
}

process::Context& Driver::BeginBlock(const BlockBuffers& buffers, int32_t from, int32_t n) {
  process::Context& ctx = *ctx_;
  ctx.SampleRate = sampleRate_;
  ctx.ResetParameterChanges();
  ctx.ClearAllEvents();
  ctx.ResetChannels();
  ctx.SetNumSamples(n);
  auto map = [&](bus::Direction dir, std::span<const std::span<float* const>> given,
                 std::vector<std::vector<float*>>& lists) {
    if (!ctx.Buses) return;
    auto views = ctx.Buses->BlockBuses(dir);
    for (size_t i = 0; i < given.size() && i < views.size() && i < lists.size(); ++i) {
      const auto& info = views[i].BusInfo;
      std::vector<float*>& list = lists[i];
      if (!info.Active() || given[i].size() != list.size()) continue;
      // With pieces of 4096, the second piece of a 10000-sample block has from = 4096, so each
      // pointer moves on 4096 samples. A null stays null, since adding an offset would make it
      // look like a real buffer.
      for (size_t c = 0; c < list.size(); ++c) list[c] = given[i][c] ? given[i][c] + from : nullptr;
      ctx.MapBusChannels(dir, i, list.data(), static_cast<int32_t>(list.size()));
    }
  };
  map(bus::Direction::Input, buffers.Inputs, pieceInputs_);
  map(bus::Direction::Output, buffers.Outputs, pieceOutputs_);
  return ctx;
}

}  // namespace marlin::framework::plugin
