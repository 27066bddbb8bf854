// Bus configuration: the audio and event buses a processor declares, their live
// activation states, and the speaker arrangements derived from channel counts.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pkg/errors/errors.hpp"

namespace marlin::framework::bus {

enum class MediaType : int32_t { Audio = 0, Event = 1 };
enum class Direction : int32_t { Input = 0, Output = 1 };
enum class Type : int32_t { Main = 0, Auxiliary = 1 };

inline const errors::Error& ErrBusNotFound = errors::Fixed("bus not found");

// VST3's default-active bus flag.
inline constexpr uint32_t kDefaultActiveFlag = 1;

struct Info {
  bus::MediaType MediaType = bus::MediaType::Audio;
  bus::Direction Direction = bus::Direction::Input;
  int32_t ChannelCount = 0;
  std::string Name;
  bus::Type BusType = bus::Type::Main;
  bool IsActive = false;
  bool defaultActive = false;
  // Copies of an Info share this cell, so the audio thread sees activation changes
  // made on the host's control thread.
  std::shared_ptr<std::atomic<bool>> active;

  bool Active() const { return active ? active->load(std::memory_order_acquire) : IsActive; }
  bool DefaultActive() const { return active ? defaultActive : IsActive; }
  void SetActive(bool on);
};

// The bus record answered to the host.
struct BusInfo {
  int32_t MediaType = 0;
  int32_t Direction = 0;
  int32_t ChannelCount = 0;
  std::string Name;
  int32_t BusType = 0;
  uint32_t Flags = 0;
};

class Configuration {
 public:
  Configuration() = default;
  Configuration(std::vector<Info> audioBuses, std::vector<Info> eventBuses)
      : audioBuses_(std::move(audioBuses)), eventBuses_(std::move(eventBuses)) {}

  int32_t GetBusCount(int32_t mediaType, int32_t direction) const;
  // The index-th matching bus with IsActive replaced by the live state.
  std::optional<Info> GetBusInfo(int32_t mediaType, int32_t direction, int32_t index) const;
  errors::Error SetBusActive(int32_t mediaType, int32_t direction, int32_t index, bool on);

  const std::vector<Info>& AudioBuses() const { return audioBuses_; }
  const std::vector<Info>& EventBuses() const { return eventBuses_; }

 private:
  const std::vector<Info>* busesOf(int32_t mediaType) const;
  const Info* find(int32_t mediaType, int32_t direction, int32_t index) const;

  std::vector<Info> audioBuses_;
  std::vector<Info> eventBuses_;
};

// One stereo input "Stereo In" and one stereo output "Stereo Out", each with its own
// activation cell; a new configuration on every call.
std::shared_ptr<Configuration> Stereo();

// The VST3 speaker arrangement for an audio bus of the given channel count.
uint64_t SpeakerArrangement(int32_t channelCount);

// The record the host receives for a bus.
BusInfo ToBusInfo(const Info& info);

}  // namespace marlin::framework::bus
