// The host features the DSP side uses when they are offered; none is required.
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/urid/urid.h>

#include <cstdint>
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

// Writes one line through the host's log, when there is one. Not for the audio thread.
void LogError(const HostFeatures& host, std::string_view message);

}  // namespace marlin::lv2
