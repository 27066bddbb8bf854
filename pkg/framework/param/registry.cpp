/*
 * Holds parameters in two views under one lock: a map that owns them and finds them by ID, and a
 * list of raw pointers that keeps registration order for indexing and walking. AddAll fills both
 * under the exclusive lock, while lookups read under the shared one.
 */
#include "pkg/framework/param/registry.hpp"

#include <mutex>

#include "pkg/errors/format.hpp"
#include "pkg/framework/param/errors.hpp"

namespace marlin::framework::param {

std::shared_ptr<Registry> NewRegistry() { return std::make_shared<Registry>(); }

errors::Error Registry::AddAll(std::span<const std::shared_ptr<Parameter>> list) {
  std::unique_lock lock(mu);
  for (const auto& p : list) {
    if (params.contains(p->ID())) return errors::Errorf("%w: %d", {ErrDuplicateID, p->ID()});
    params.emplace(p->ID(), p);
    // The raw pointer stays valid because the map entry made just before shares ownership of the
    // same parameter.
    order.push_back(p.get());
  }
  return {};
}

// Takes no lock, so the caller must already hold mu; Get does.
Parameter* Registry::find(uint32_t id) const {
  auto it = params.find(id);
  return it == params.end() ? nullptr : it->second.get();
}

Parameter* Registry::Get(uint32_t id) const {
  std::shared_lock lock(mu);
  return find(id);
}

std::pair<Parameter*, bool> Registry::GetOK(uint32_t id) const {
  Parameter* p = Get(id);
  return {p, p != nullptr};
}

std::pair<double, bool> Registry::GetNormalized(uint32_t id) const {
  Parameter* p = Get(id);
  if (!p) return {0, false};
  return {p->GetNormalized(), true};
}

Parameter* Registry::GetByIndex(int32_t index) const {
  std::shared_lock lock(mu);
  if (index < 0 || static_cast<size_t>(index) >= order.size()) return nullptr;
  return order[static_cast<size_t>(index)];
}

int32_t Registry::Count() const {
  std::shared_lock lock(mu);
  return static_cast<int32_t>(order.size());
}

std::vector<Parameter*> Registry::All() const {
  std::shared_lock lock(mu);
  return order;
}

// The shared lock is enough because the list itself is not changed.
void Registry::SetRestoredWindow(bool open) const {
  std::shared_lock lock(mu);
  for (Parameter* p : order) {
    if (open) {
      p->MarkRestored();
    } else {
      p->ClearRestored();
    }
  }
}

}  // namespace marlin::framework::param
