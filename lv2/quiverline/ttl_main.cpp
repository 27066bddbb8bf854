// quiverline_lv2_ttl BUNDLE DSP UI PLUGIN_TTL PRESETS_TTL: writes the bundle's
// manifest.ttl, PLUGIN_TTL and PRESETS_TTL into the folder BUNDLE from the product,
// for the libraries DSP and UI (file names within the bundle). Run by the build.
#include <cstdio>
#include <exception>

#include "lv2/bundle.hpp"
#include "lv2/quiverline/description.hpp"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s BUNDLE DSP UI PLUGIN_TTL PRESETS_TTL\n", argv[0]);
    return 2;
  }
  try {
    const marlin::lv2::BundleFiles files{argv[2], argv[3], argv[4], argv[5]};
    if (auto err = marlin::lv2::WriteBundleData(quiverline::lv2::BundleDescription(), files, argv[1])) {
      std::fprintf(stderr, "%s: %s\n", argv[0], err.Message().c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
