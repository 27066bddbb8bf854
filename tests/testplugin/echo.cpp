/*
 * Passes each block's input events through the context's scratch list to the output, once the
 * probe has seen the block. The base processor holds the buses built here and answers the
 * lifecycle calls, and echoClass hands out a new processor on each request.
 */
#include "tests/testplugin/echo.hpp"

#include <vector>

namespace marlin::testplugin {

namespace {

constexpr uint32_t kNoParams[kProbeParams] = {0, 0, 0};

framework::bus::Info eventBus(const char* name, framework::bus::Direction dir) {
  framework::bus::Info b;
  b.MediaType = framework::bus::MediaType::Event;
  b.Direction = dir;
  b.ChannelCount = 16;
  b.Name = name;
  b.IsActive = true;
  b.defaultActive = true;
  b.active = std::make_shared<std::atomic<bool>>(true);
  return b;
}

std::shared_ptr<framework::bus::Configuration> echoBuses() {
  return std::make_shared<framework::bus::Configuration>(
      framework::bus::Stereo()->AudioBuses(),
      std::vector<framework::bus::Info>{eventBus("Events In", framework::bus::Direction::Input),
                                        eventBus("Events Out", framework::bus::Direction::Output)});
}

}  // namespace

echoProcessor::echoProcessor() : base_(framework::plugin::NewBaseProcessor(echoBuses())), probe_(this) {}

void echoProcessor::ProcessAudio(framework::process::Context& ctx) {
  probe_.processAudio(ctx, kNoParams);
  auto& events = ctx.EventScratch();
  // AppendInputEvents adds to the list, so anything left from an earlier block would be sent
  // again.
  events.clear();
  ctx.AppendInputEvents(events);
  for (const auto& e : events) ctx.AddOutputEvent(e);
  ctx.Clear();
}

int32_t echoProcessor::OutputEventCapacity(int32_t maxBlockSize) {
  // A block of 512 asks for room for 1024 events. The probe is told both numbers.
  const int32_t capacity = 2 * maxBlockSize;
  probe_.note(ProbeKind::EventCapacity, maxBlockSize, capacity);
  return capacity;
}

std::unique_ptr<framework::plugin::Processor> echoClass::CreateProcessor() {
  return std::make_unique<echoProcessor>();
}

framework::plugin::Info echoClass::GetInfo() {
  return {"com.marlin.tests.echo", "Echo", "1.0.0", "Marlin Tests", "Instrument"};
}

}  // namespace marlin::testplugin
