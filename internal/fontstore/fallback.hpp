// The fonts every build carries: Liberation Sans Regular and Bold 2.1.5 (SIL Open
// Font License 1.1), built into the module (see FONTS.md). Builds without the
// marlin_fonts tag draw their captions with them and say so once per product.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace marlin::fontstore {

std::span<const uint8_t> LiberationSansRegular();
std::span<const uint8_t> LiberationSansBold();

// Logs, once per product name for the life of the process, that the product's
// captions use the fallback fonts. Safe to call from any thread.
void Fallback(std::string_view product);

}  // namespace marlin::fontstore
