#include "lv2/features.hpp"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <cstring>
#include <string>

namespace marlin::lv2 {

namespace {

// The options feature names its keys by URID, so it can only be read with a map.
int32_t maxBlockLength(const LV2_Options_Option* options, LV2_URID_Map* map) {
  if (!options || !map) return 0;
  const LV2_URID key = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
  const LV2_URID intType = map->map(map->handle, LV2_ATOM__Int);
  for (const LV2_Options_Option* o = options; o->key != 0; ++o) {
    if (o->key != key || o->type != intType || o->size != sizeof(int32_t) || !o->value) continue;
    int32_t n = 0;
    std::memcpy(&n, o->value, sizeof n);
    return n > 0 ? n : 0;
  }
  return 0;
}

}  // namespace

HostFeatures ReadFeatures(const LV2_Feature* const* features) {
  HostFeatures host;
  const LV2_Options_Option* options = nullptr;
  if (!features) return host;
  for (const LV2_Feature* const* f = features; *f; ++f) {
    const char* uri = (*f)->URI;
    if (!uri) continue;
    if (std::strcmp(uri, LV2_URID__map) == 0) host.Map = static_cast<LV2_URID_Map*>((*f)->data);
    if (std::strcmp(uri, LV2_LOG__log) == 0) host.Log = static_cast<LV2_Log_Log*>((*f)->data);
    if (std::strcmp(uri, LV2_OPTIONS__options) == 0) options = static_cast<const LV2_Options_Option*>((*f)->data);
  }
  if (host.Map && !host.Map->map) host.Map = nullptr;
  if (host.Log && !host.Log->printf) host.Log = nullptr;
  host.MaxBlockLength = maxBlockLength(options, host.Map);
  return host;
}

void LogError(const HostFeatures& host, std::string_view message) {
  if (!host.Log || !host.Map) return;
  const LV2_URID type = host.Map->map(host.Map->handle, LV2_LOG__Error);
  const std::string line(message);
  host.Log->printf(host.Log->handle, type, "Quiverline: %s\n", line.c_str());
}

}  // namespace marlin::lv2
