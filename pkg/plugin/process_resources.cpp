/*
 * Builds the resource set in two forms, one from fixed starting sizes and one from a setup's block
 * size and buses. Both reserve their event vectors here, so a process call allocates for events
 * only once it exceeds that room.
 */
#include "pkg/plugin/process_resources.hpp"

#include <algorithm>

namespace marlin::plugin {

namespace {

// Room for the converted events of a block before blockEvents has to grow.
constexpr size_t kBlockEvents = 128;

}  // namespace

std::shared_ptr<processResources> newInitialProcessResources(std::shared_ptr<framework::param::Registry> params) {
  auto r = std::make_shared<processResources>(std::move(params), kInitialBlockSize, kInitialParameterChanges);
  r->blockEvents.reserve(kBlockEvents);
  return r;
}

std::shared_ptr<processResources> newProcessResources(std::shared_ptr<framework::param::Registry> params,
                                                      int32_t maxBlockSize,
                                                      const std::shared_ptr<framework::bus::Configuration>& buses,
                                                      framework::plugin::Processor& processor) {
  const int32_t blockSize = std::max(maxBlockSize, 0);
  auto r = std::make_shared<processResources>(std::move(params), blockSize,
                                              framework::process::ParameterChangeCapacity(blockSize));
  r->blockEvents.reserve(kBlockEvents);
  // Without a bus configuration the set keeps no note output bus and reserves no output event
  // room.
  if (!buses) return r;

  r->ctx.AttachBuses(buses);

  r->noteOutputBus = buses->GetBusInfo(static_cast<int32_t>(framework::bus::MediaType::Event),
                                       static_cast<int32_t>(framework::bus::Direction::Output), 0);
  if (r->noteOutputBus) {
    int32_t capacity = kMinOutputEvents;
    if (auto* provider = framework::plugin::As<framework::plugin::OutputEventCapacityProvider>(&processor)) {
      // The minimum is a floor: an answer of 40, 0 or -1 leaves 128, while 500 gives 500. The
      // result is therefore never negative when cast to size_t below.
      capacity = std::max(capacity, provider->OutputEventCapacity(maxBlockSize));
    }
    r->ctx.ReserveOutputEvents(static_cast<size_t>(capacity));
    // Same capacity as the context's queue, so copying up to that many events does not reallocate.
    r->outputEvents.reserve(static_cast<size_t>(capacity));
  }
  return r;
}

}  // namespace marlin::plugin
