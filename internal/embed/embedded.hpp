// Files built into the module at build time (cmake/Embed.cmake). Declare one at
// namespace scope with MARLIN_EMBEDDED(symbol); MARLIN_EMBEDDED_BYTES(symbol) is
// then its contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#define MARLIN_EMBEDDED(symbol)                                               \
  extern "C" __attribute__((visibility("hidden"))) const uint8_t symbol[];    \
  extern "C" __attribute__((visibility("hidden"))) const uint64_t symbol##_size

#define MARLIN_EMBEDDED_BYTES(symbol) \
  (std::span<const uint8_t>(symbol, static_cast<size_t>(symbol##_size)))
