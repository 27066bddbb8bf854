// The library's entry, factory and per-instance tables. A product's library defines
// clap_entry from the three entry functions here and provides Description(); nothing
// else of the format reaches the product.
#pragma once

#include "clap/clap.h"
#include "clap/description.hpp"

namespace marlin::clap {

// Provided by the product's library: its one plug-in. Any thread; lives as long as
// the library.
const PluginDescription& Description();

// clap_plugin_entry's functions. Every one contains failures.
bool EntryInit(const char* pluginPath) noexcept;
void EntryDeinit() noexcept;
const void* EntryGetFactory(const char* factoryID) noexcept;

}  // namespace marlin::clap
