/*
 * Holds the process-wide class list and maker information that the factory reports. Registration
 * checks all plugins into a private list and publishes it with one atomic store, so readers see
 * either the former list or the complete new one.
 */
#include "pkg/plugin/registration.hpp"

#include <atomic>

#include "pkg/errors/format.hpp"

namespace marlin::plugin {

namespace {

// Both cells are never destroyed: a host may scan the factory or create instances
// from its own exit handlers, after the module's static objects were torn down.
std::shared_ptr<const factoryClassList>& classListCell() {
  static auto& cell = *new std::shared_ptr<const factoryClassList>();
  return cell;
}

FactoryInfo& factoryInfoCell() {
  static auto& info = *new FactoryInfo{"Marlin", "https://marlin-audio.invalid", "contact@marlin-audio.invalid"};
  return info;
}

}  // namespace

errors::Error RegisterClasses(const std::vector<std::shared_ptr<framework::plugin::Plugin>>& plugins) {
  if (plugins.empty()) return errors::New("register classes: at least one plugin is required");
  auto list = std::make_shared<factoryClassList>();
  for (size_t i = 0; i < plugins.size(); ++i) {
    const auto& p = plugins[i];
    if (!p) return errors::Errorf("register class %d: plugin is nil", {i});
    framework::plugin::Info info = p->GetInfo();
    // The ID is validated before a class ID is derived from it.
    if (auto err = info.ValidateUID()) return errors::Errorf("register class %d: %w", {i, err});
    framework::plugin::ClassID cid = info.generateDeterministicUID();
    // Compares derived class IDs, not the ID texts, because the host tells classes apart by them.
    for (const auto& earlier : *list) {
      if (earlier.cid == cid) {
        return errors::Errorf("register class %d: duplicate class ID for %q", {i, info.ID});
      }
    }
    list->push_back(factoryClass{p, cid, info.Name});
  }
  // A reader that loaded an earlier list keeps it alive through its own shared pointer.
  std::atomic_store(&classListCell(), std::shared_ptr<const factoryClassList>(std::move(list)));
  return {};
}

std::shared_ptr<const factoryClassList> loadFactoryClasses() {
  return std::atomic_load(&classListCell());
}

const FactoryInfo& GlobalFactoryInfo() { return factoryInfoCell(); }

// A plain assignment without synchronisation, so it must finish before other threads read the
// reference from GlobalFactoryInfo.
void SetGlobalFactoryInfo(FactoryInfo info) { factoryInfoCell() = std::move(info); }

}  // namespace marlin::plugin
