// The instance's state operations.
#include "pkg/errors/format.hpp"
#include "pkg/framework/param/registry.hpp"
#include "pkg/framework/plugin/state.hpp"
#include "pkg/plugin/component.hpp"

namespace marlin::plugin {

using framework::plugin::As;

// The value is null exactly when an error is set, which lets callers test either one. The
// processor is checked first because the registry is reached through it.
errors::Result<std::shared_ptr<framework::param::Registry>> componentImpl::parameterRegistry() {
  if (!processor_) return {nullptr, errors::New("component has no processor")};
  auto registry = processor_->GetParameters();
  if (!registry) return {nullptr, errors::New("processor has no parameter registry")};
  return {std::move(registry), {}};
}

errors::Result<std::vector<uint8_t>> componentImpl::GetState() {
  traceHostCall("IComponent.getState");
  // With no processor, parameterRegistry() is called only for its error, which keeps the wording
  // of that failure in one place.
  if (!processor_) return {{}, errors::Errorf("get component state: %w", {parameterRegistry().err})};
  auto saved = framework::plugin::SaveState(*processor_);
  if (saved.err) return {{}, errors::Errorf("get component state: %w", {saved.err})};
  return saved;
}

errors::Error componentImpl::SetState(std::span<const uint8_t> stateData) {
  traceHostCall("IComponent.setState", static_cast<int64_t>(stateData.size()));
  if (!processor_) return errors::Errorf("set component state: %w", {parameterRegistry().err});
  // A failed load returns before the discard below, so a program selection that was waiting stays
  // pending.
  if (auto err = framework::plugin::LoadState(*processor_, stateData)) {
    return errors::Errorf("set component state: %w", {err});
  }
  discardPendingProgram();
  return {};
}

framework::plugin::EditorStateProvider* componentImpl::EditorStateProvider() {
  return As<framework::plugin::EditorStateProvider>(processor_.get());
}

}  // namespace marlin::plugin
