// The component state stream: every registered parameter's normalized value, then
// an optional block of processor data. A load changes parameters only at its end and
// only when everything up to the end of the custom block was understood.
#pragma once

#include <functional>
#include <memory>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/param/registry.hpp"
#include "pkg/framework/state/io.hpp"

namespace marlin::framework::state {

inline const errors::Error& ErrNilRegistry = errors::Fixed("state manager requires a parameter registry");
inline const errors::Error& ErrInvalidFormat = errors::Fixed("invalid state format");
inline const errors::Error& ErrUnsupportedVersion = errors::Fixed("unsupported state version");
inline const errors::Error& ErrNoCustomLoader =
    errors::Fixed("state contains custom data but no custom load function is registered");

inline constexpr uint32_t kStateVersion = 2;
inline constexpr uint64_t kMaxCustomStateLength = 67108864;  // 64 MiB

using CustomSaveFunc = std::function<errors::Error(Writer&)>;
using CustomLoadFunc = std::function<errors::Error(Reader&)>;

class Manager {
 public:
  explicit Manager(std::shared_ptr<param::Registry> registry) : registry_(std::move(registry)) {}

  void SetCustomSaveFunc(CustomSaveFunc fn) { customSave_ = std::move(fn); }
  void SetCustomLoadFunc(CustomLoadFunc fn) { customLoad_ = std::move(fn); }

  errors::Error Save(Writer& w) const;
  errors::Error Load(Reader& r) const;

 private:
  struct pendingValue {
    param::Parameter* param;
    double value;
  };

  errors::Error saveCustom(Writer& w) const;
  errors::Error decodeParams(Reader& r, int32_t count, std::vector<pendingValue>& pending) const;
  errors::Error loadCustom(Reader& r, uint32_t version) const;

  std::shared_ptr<param::Registry> registry_;
  CustomSaveFunc customSave_;
  CustomLoadFunc customLoad_;
};

std::unique_ptr<Manager> NewManager(std::shared_ptr<param::Registry> registry);

}  // namespace marlin::framework::state
