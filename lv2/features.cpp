/*
 * Gathers what the host offers into one HostFeatures value, whose map and log the error logger
 * later needs together.
 */
#include "lv2/features.hpp"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>

#include <cstring>
#include <string>

namespace marlin::lv2 {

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
  // An entry without its function counts as not offered, so later code tests one pointer.
  if (host.Map && !host.Map->map) host.Map = nullptr;
  if (host.Log && !host.Log->printf) host.Log = nullptr;
  // Looked up after the loop because the host may list the map after the options.
  const int32_t block = FindOption<int32_t>(options, host.Map, LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int).value_or(0);
  // A missing, zero or negative length gives 0, and Instance::New then uses 8192.
  host.MaxBlockLength = block > 0 ? block : 0;
  return host;
}

void LogError(const HostFeatures& host, std::string_view message) {
  if (!host.Log || !host.Map) return;
  const LV2_URID type = host.Map->map(host.Map->handle, LV2_LOG__Error);
  // A string_view need not end in a null, which %s requires.
  const std::string line(message);
  host.Log->printf(host.Log->handle, type, "Quiverline: %s\n", line.c_str());
}

}  // namespace marlin::lv2
