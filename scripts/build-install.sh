#!/usr/bin/env bash
# Installs the build dependencies, builds a release of Quiverline in build/ and
# installs the bundle Quiverline.vst3 into ~/.vst3 (QUIVERLINE_VST3_DIR), the LV2 bundle
# Quiverline.lv2 into ~/.lv2 (QUIVERLINE_LV2_DIR), the CLAP bundle Quiverline.clap into
# ~/.clap (QUIVERLINE_CLAP_DIR) and the
# quiverline-render tool into ~/.local/bin (CMAKE_INSTALL_PREFIX).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-deps.sh

cmake --preset release
cmake --build --preset release -j"$(nproc)"
cmake --install build

cached() { grep -E "^$1:" build/CMakeCache.txt | cut -d= -f2-; }
echo "build-install: installed $(cached QUIVERLINE_VST3_DIR)/Quiverline.vst3"
echo "build-install: installed $(cached QUIVERLINE_LV2_DIR)/Quiverline.lv2"
echo "build-install: installed $(cached QUIVERLINE_CLAP_DIR)/Quiverline.clap"
echo "build-install: installed $(cached CMAKE_INSTALL_PREFIX)/$(cached CMAKE_INSTALL_BINDIR)/quiverline-render"
