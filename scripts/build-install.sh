#!/usr/bin/env bash
# Installs the build dependencies, builds a release of Quiverline in build/ and
# installs the bundle Quiverline.vst3 into ~/.vst3 (QUIVERLINE_VST3_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-deps.sh

cmake --preset release
cmake --build --preset release -j"$(nproc)"
cmake --install build

echo "build-install: installed $(grep -E '^QUIVERLINE_VST3_DIR:' build/CMakeCache.txt | cut -d= -f2-)/Quiverline.vst3"
