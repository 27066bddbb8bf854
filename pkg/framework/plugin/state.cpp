/*
 * Runs a short-lived state manager over the processor's parameter registry, with an in-memory
 * writer for saving and an in-memory reader for loading. Both directions get their manager from
 * one helper, so the custom block is hooked up the same way in each, and a processor without a
 * registry fails before any byte is handled.
 */
#include "pkg/framework/plugin/state.hpp"

#include <memory>

#include "pkg/framework/param/registry.hpp"
#include "pkg/framework/state/manager.hpp"

namespace marlin::framework::plugin {

namespace {

// A fresh manager for every save and load; a stateful processor's custom block rides
// along through its own save and load functions.
errors::Result<std::unique_ptr<state::Manager>> stateManager(Processor& processor) {
  auto registry = processor.GetParameters();
  if (!registry) return {nullptr, errors::New("processor has no parameter registry")};
  auto manager = state::NewManager(std::move(registry));
  if (auto* stateful = As<StatefulProcessor>(&processor)) {
    // The lambdas hold a raw pointer to the processor; the manager that keeps them is local to
    // SaveState or LoadState.
    manager->SetCustomSaveFunc([stateful](state::Writer& w) { return stateful->SaveCustomState(w); });
    manager->SetCustomLoadFunc([stateful](state::Reader& r) { return stateful->LoadCustomState(r); });
  }
  return {std::move(manager), {}};
}

}  // namespace

errors::Result<std::vector<uint8_t>> SaveState(Processor& processor) {
  auto manager = stateManager(processor);
  if (manager.err) return {{}, manager.err};
  state::BufferWriter out;
  if (auto err = manager.value->Save(out)) return {{}, err};
  return {out.Take(), {}};
}

errors::Error LoadState(Processor& processor, std::span<const uint8_t> bytes) {
  auto manager = stateManager(processor);
  if (manager.err) return manager.err;
  state::BytesReader in(bytes);
  if (auto err = manager.value->Load(in)) return err;
  // Reached only after Load succeeded, so a failed load does not open the window.
  processor.GetParameters()->SetRestoredWindow(true);
  return {};
}

}  // namespace marlin::framework::plugin
