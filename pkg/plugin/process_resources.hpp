// Everything one process call works on, built whole at processing setup and
// published with one atomic store: the process context and the framework's own
// per-call arrays (converted events, out-cells for the host readers).
// Keeping the arrays with the context rather than in the instance means a setup
// that runs while a process call is still busy never resizes what that call uses:
// the call finishes on the set it loaded, which stays alive until it lets go.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "pkg/framework/bus/bus.hpp"
#include "pkg/framework/param/registry.hpp"
#include "pkg/framework/plugin/driver.hpp"
#include "pkg/framework/plugin/processor.hpp"
#include "pkg/framework/process/context.hpp"
#include "pkg/midi/event.hpp"
#include "vst3/vst3.h"

namespace marlin::plugin {

// Sizes of the context built at instance creation, before any processing setup.
inline constexpr int32_t kInitialBlockSize = framework::plugin::kDefaultMaxBlockSize;
inline constexpr int32_t kInitialParameterChanges = framework::plugin::kDefaultMaxBlockSize;
// Output events every note output bus can carry per call at least.
inline constexpr int32_t kMinOutputEvents = 128;

struct processResources {
  processResources(std::shared_ptr<framework::param::Registry> params, int32_t blockSize, int32_t changeCapacity)
      : ctx(std::move(params), blockSize, changeCapacity) {}
  processResources(const processResources&) = delete;
  processResources& operator=(const processResources&) = delete;

  framework::process::Context ctx;

  // The block's converted input events, and the copies of the output queue.
  std::vector<midi::Event> blockEvents;
  std::vector<midi::Event> outputEvents;
  // The first event output bus; shares its activation cell.
  std::optional<framework::bus::Info> noteOutputBus;

  // Out-cells handed to the host-interface readers.
  int32_t cSampleOffset = 0;
  double cValue = 0;
  Vst3Event cEvent{};
};

// The set made at instance creation: no buses, no channels, no sample rate.
std::shared_ptr<processResources> newInitialProcessResources(std::shared_ptr<framework::param::Registry> params);

// The set a processing setup builds for a maximum block size (negative counts as 0)
// and the instance's bus configuration, if it has one. The processor is asked for
// its output event capacity when a note output bus exists.
std::shared_ptr<processResources> newProcessResources(std::shared_ptr<framework::param::Registry> params,
                                                      int32_t maxBlockSize,
                                                      const std::shared_ptr<framework::bus::Configuration>& buses,
                                                      framework::plugin::Processor& processor);

}  // namespace marlin::plugin
