// The ordered set of a processor's parameters, keyed by ID. The host lists
// parameters by index (registration order) and addresses them by ID everywhere
// else. Filled during construction and read-only afterwards; nothing is removed, so
// a pointer obtained from a lookup stays valid as long as the registry.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/param/parameter.hpp"

namespace marlin::framework::param {

class Registry {
 public:
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Registers the parameters in the order given. A duplicate ID stops at that
  // parameter: earlier ones stay registered, it and later ones are not added.
  template <typename... Ps>
    requires(std::convertible_to<const Ps&, std::shared_ptr<Parameter>> && ...)
  errors::Error Add(const Ps&... params) {
    if constexpr (sizeof...(Ps) == 0) {
      return {};
    } else {
      const std::shared_ptr<Parameter> list[] = {params...};
      return AddAll(list);
    }
  }
  errors::Error AddAll(std::span<const std::shared_ptr<Parameter>> params);

  // Lookups take the lock shared and allocate nothing (All excepted), so the audio
  // thread may use them.
  Parameter* Get(uint32_t id) const;
  std::pair<Parameter*, bool> GetOK(uint32_t id) const;
  // (0, false) for an unknown ID.
  std::pair<double, bool> GetNormalized(uint32_t id) const;
  // None below 0 or from Count on.
  Parameter* GetByIndex(int32_t index) const;
  int32_t Count() const;
  // A fresh list in registration order; the caller may keep and change it.
  std::vector<Parameter*> All() const;
  // Opens (after a state load) or closes the restored-value window of every
  // parameter (Parameter::MarkRestored). Allocates nothing.
  void SetRestoredWindow(bool open) const;

 private:
  Parameter* find(uint32_t id) const;

  mutable std::shared_mutex mu;
  std::unordered_map<uint32_t, std::shared_ptr<Parameter>> params;
  std::vector<Parameter*> order;
};

std::shared_ptr<Registry> NewRegistry();

}  // namespace marlin::framework::param
