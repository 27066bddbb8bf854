/*
 * Resolves a host's raw media type, direction and index to a declared bus, and builds the records
 * and speaker masks derived from it. A lookup first picks the audio or event list, then counts the
 * entries of the wanted direction, so an index is relative to that direction and not a position in
 * the list. Live activation sits in an atomic cell shared by copies of an Info, or in the plain
 * flag of a bus without one.
 */
#include "pkg/framework/bus/bus.hpp"

#include "pkg/errors/format.hpp"

namespace marlin::framework::bus {

void Info::SetActive(bool on) {
  // With a cell, IsActive keeps its old value, so readers must go through Active(), whose acquire
  // load pairs with this release store.
  if (active) {
    active->store(on, std::memory_order_release);
  } else {
    IsActive = on;
  }
}

const std::vector<Info>* Configuration::busesOf(int32_t mediaType) const {
  if (mediaType == static_cast<int32_t>(MediaType::Audio)) return &audioBuses_;
  if (mediaType == static_cast<int32_t>(MediaType::Event)) return &eventBuses_;
  return nullptr;
}

int32_t Configuration::GetBusCount(int32_t mediaType, int32_t direction) const {
  const auto* buses = busesOf(mediaType);
  if (!buses) return 0;
  int32_t n = 0;
  for (const auto& b : *buses) {
    if (static_cast<int32_t>(b.Direction) == direction) ++n;
  }
  return n;
}

const Info* Configuration::find(int32_t mediaType, int32_t direction, int32_t index) const {
  const auto* buses = busesOf(mediaType);
  if (!buses || index < 0) return nullptr;
  int32_t n = 0;
  for (const auto& b : *buses) {
    // For a list of input, output, input, asking for input 1 skips the output and returns the
    // third entry.
    if (static_cast<int32_t>(b.Direction) != direction) continue;
    if (n == index) return &b;
    ++n;
  }
  return nullptr;
}

std::optional<Info> Configuration::GetBusInfo(int32_t mediaType, int32_t direction,
                                              int32_t index) const {
  const Info* b = find(mediaType, direction, index);
  if (!b) return std::nullopt;
  Info copy = *b;
  // The copied flag may be stale once the cell has been written.
  copy.IsActive = b->Active();
  return copy;
}

errors::Error Configuration::SetBusActive(int32_t mediaType, int32_t direction, int32_t index,
                                          bool on) {
  // The arrays never change after creation; only the shared cells (or the plain flag
  // of a bus without one) are written.
  Info* b = const_cast<Info*>(find(mediaType, direction, index));
  if (!b) {
    return errors::Errorf("%w: mediaType=%d, direction=%d, index=%d",
                          {ErrBusNotFound, mediaType, direction, index});
  }
  b->SetActive(on);
  return {};
}

namespace {
Info stereoBus(const char* name, Direction dir) {
  Info b;
  b.MediaType = MediaType::Audio;
  b.Direction = dir;
  b.ChannelCount = 2;
  b.Name = name;
  b.BusType = Type::Main;
  b.IsActive = true;
  b.defaultActive = true;
  b.active = std::make_shared<std::atomic<bool>>(true);
  return b;
}
}  // namespace

std::shared_ptr<Configuration> Stereo() {
  return std::make_shared<Configuration>(
      std::vector<Info>{stereoBus("Stereo In", Direction::Input),
                        stereoBus("Stereo Out", Direction::Output)},
      std::vector<Info>{});
}

uint64_t SpeakerArrangement(int32_t channelCount) {
  // Each listed mask sets one bit per channel: 0x637 has 2 + 2 + 3 = 7.
  switch (channelCount) {
    case 1: return 0x80000;
    case 2: return 0x3;
    case 4: return 0x33;
    case 5: return 0x37;
    case 6: return 0x3F;
    case 7: return 0x637;
    case 8: return 0x63F;
    default: break;
  }
  if (channelCount <= 0) return 0;
  // Shifting a 64-bit value by 64 or more is undefined, so large counts get all bits. Below that
  // the lowest bits are set: 3 channels give 0x7.
  if (channelCount >= 64) return ~uint64_t{0};
  return (uint64_t{1} << channelCount) - 1;
}

BusInfo ToBusInfo(const Info& info) {
  BusInfo out;
  out.MediaType = static_cast<int32_t>(info.MediaType);
  out.Direction = static_cast<int32_t>(info.Direction);
  out.ChannelCount = info.ChannelCount;
  out.Name = info.Name;
  out.BusType = static_cast<int32_t>(info.BusType);
  // For a bus with a cell this is the declared default, so deactivating it leaves the flag set.
  out.Flags = info.DefaultActive() ? kDefaultActiveFlag : 0;
  return out;
}

}  // namespace marlin::framework::bus
