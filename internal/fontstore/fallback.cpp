#include "internal/fontstore/fallback.hpp"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <string>

#include "internal/embed/embedded.hpp"
#include "internal/lifetime/lifetime.hpp"
#include "pkg/errors/format.hpp"

MARLIN_EMBEDDED(marlinFontLiberationSansRegular);
MARLIN_EMBEDDED(marlinFontLiberationSansBold);

namespace marlin::fontstore {

namespace {

// The build option whose absence the notice names.
constexpr std::string_view kFontsTag = "marlin_fonts";

// Writes one line to standard error with the local date and time in front
// ("2006/01/02 15:04:05 "), in one write so that concurrent lines do not interleave.
void logLine(const std::string& message) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char stamp[32] = "0000/00/00 00:00:00 ";
  if (localtime_r(&now, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S ", &local);
  std::string line = stamp + message;
  if (line.back() != '\n') line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::span<const uint8_t> LiberationSansRegular() { return MARLIN_EMBEDDED_BYTES(marlinFontLiberationSansRegular); }
std::span<const uint8_t> LiberationSansBold() { return MARLIN_EMBEDDED_BYTES(marlinFontLiberationSansBold); }

void Fallback(std::string_view product) {
  struct warnedSet {
    std::mutex mutex;
    std::set<std::string, std::less<>> products;
  };
  static warnedSet& warned = lifetime::KeepUntilUnload(new warnedSet);
  {
    std::lock_guard lock(warned.mutex);
    if (!warned.products.emplace(product).second) return;
  }
  logLine(errors::Format("%s: built without the %s tag; captions use the Liberation Sans fallback (see FONTS.md)",
                         {product, kFontsTag}));
}

}  // namespace marlin::fontstore
