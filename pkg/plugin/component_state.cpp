// The instance's state operations.
#include "pkg/errors/format.hpp"
#include "pkg/framework/param/registry.hpp"
#include "pkg/plugin/component.hpp"

namespace marlin::plugin {

using framework::plugin::As;

// Turns a null registry into an error, so a result without an error always holds a usable
// registry. Callers rely on this and dereference value after checking err alone.
errors::Result<std::shared_ptr<framework::param::Registry>> componentImpl::parameterRegistry() {
  auto registry = driver_.Parameters();
  if (!registry) return {nullptr, errors::New("processor has no parameter registry")};
  return {std::move(registry), {}};
}

errors::Result<std::vector<uint8_t>> componentImpl::GetState() {
  traceHostCall("IComponent.getState");
  auto saved = driver_.SaveState();
  // Wrapping with %w adds context and keeps the driver's error as the cause.
  if (saved.err) return {{}, errors::Errorf("get component state: %w", {saved.err})};
  return saved;
}

errors::Error componentImpl::SetState(std::span<const uint8_t> stateData) {
  // Only the size of the state is traced, not its bytes.
  traceHostCall("IComponent.setState", static_cast<int64_t>(stateData.size()));
  if (auto err = driver_.LoadState(stateData)) return errors::Errorf("set component state: %w", {err});
  return {};
}

// Null when the processor does not implement the interface. The pointer refers to the processor
// itself, so the caller must not free it.
framework::plugin::EditorStateProvider* componentImpl::EditorStateProvider() {
  return As<framework::plugin::EditorStateProvider>(&Processor());
}

}  // namespace marlin::plugin
