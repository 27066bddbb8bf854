// The host features the DSP side uses when they are offered; none is required.
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace marlin::lv2 {

struct HostFeatures {
  LV2_URID_Map* Map = nullptr;
  LV2_Log_Log* Log = nullptr;
  // From the options feature's maxBlockLength, when the host gave it; else 0.
  int32_t MaxBlockLength = 0;
};

// Reads the feature array (null or null-terminated); unknown features are skipped.
HostFeatures ReadFeatures(const LV2_Feature* const* features);

// The value of one option of the options feature, when the host gave it with the
// type named: options name their keys and types by URID, so reading one needs a map.
template <typename Value>
std::optional<Value> FindOption(const LV2_Options_Option* options, LV2_URID_Map* map, const char* keyURI,
                                const char* typeURI) {
  if (!options || !map) return std::nullopt;
  const LV2_URID key = map->map(map->handle, keyURI);
  const LV2_URID type = map->map(map->handle, typeURI);
  for (const LV2_Options_Option* o = options; o->key != 0; ++o) {
    if (o->key != key || o->type != type || o->size != sizeof(Value) || !o->value) continue;
    Value v{};
    std::memcpy(&v, o->value, sizeof v);
    return v;
  }
  return std::nullopt;
}

// Writes one line through the host's log, when there is one. Not for the audio thread.
void LogError(const HostFeatures& host, std::string_view message);

}  // namespace marlin::lv2
