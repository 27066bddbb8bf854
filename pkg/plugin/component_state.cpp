// The instance's state operations.
#include "pkg/errors/format.hpp"
#include "pkg/framework/param/registry.hpp"
#include "pkg/framework/state/manager.hpp"
#include "pkg/plugin/component.hpp"

namespace marlin::plugin {

using framework::plugin::As;

errors::Result<std::shared_ptr<framework::param::Registry>> componentImpl::parameterRegistry() {
  if (!processor_) return {nullptr, errors::New("component has no processor")};
  auto registry = processor_->GetParameters();
  if (!registry) return {nullptr, errors::New("processor has no parameter registry")};
  return {std::move(registry), {}};
}

namespace {

// A fresh manager for every save and load; a stateful processor's custom block rides
// along through its own save and load functions.
errors::Result<std::unique_ptr<framework::state::Manager>> stateManager(componentImpl& c) {
  auto registry = c.parameterRegistry();
  if (registry.err) return {nullptr, registry.err};
  auto manager = framework::state::NewManager(registry.value);
  if (auto* stateful = As<framework::plugin::StatefulProcessor>(&c.Processor())) {
    manager->SetCustomSaveFunc([stateful](framework::state::Writer& w) { return stateful->SaveCustomState(w); });
    manager->SetCustomLoadFunc([stateful](framework::state::Reader& r) { return stateful->LoadCustomState(r); });
  }
  return {std::move(manager), {}};
}

}  // namespace

errors::Result<std::vector<uint8_t>> componentImpl::GetState() {
  traceHostCall("IComponent.getState");
  auto manager = stateManager(*this);
  if (manager.err) return {{}, errors::Errorf("get component state: %w", {manager.err})};
  framework::state::BufferWriter out;
  if (auto err = manager.value->Save(out)) return {{}, errors::Errorf("get component state: %w", {err})};
  return {out.Take(), {}};
}

errors::Error componentImpl::SetState(std::span<const uint8_t> stateData) {
  traceHostCall("IComponent.setState", static_cast<int64_t>(stateData.size()));
  auto manager = stateManager(*this);
  if (manager.err) return errors::Errorf("set component state: %w", {manager.err});
  framework::state::BytesReader in(stateData);
  if (auto err = manager.value->Load(in)) return errors::Errorf("set component state: %w", {err});
  discardPendingProgram();
  // Hosts send the restored values back after a load; those echoes must not count
  // as edits (which would clear startup overrides and the factory grain length).
  if (auto registry = parameterRegistry(); registry.value) registry.value->SetRestoredWindow(true);
  return {};
}

framework::plugin::EditorStateProvider* componentImpl::EditorStateProvider() {
  return As<framework::plugin::EditorStateProvider>(processor_.get());
}

}  // namespace marlin::plugin
