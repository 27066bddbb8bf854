#!/usr/bin/env bash
# Renders the editor at scale 1 into docs/editor.png (or the path given): builds the
# module and the picture tool, opens the editor under Xvfb through the dlopen test
# host, as a Linux host would, and saves its window.
#
#   scripts/editor-picture.sh [out.png] [scale]
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-docs/editor.png}
scale=${2:-1}
build=build-picture
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUIVERLINE_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target Quiverline quiverline_editor_picture
mkdir -p "$(dirname "$out")"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  "$build/tools/quiverline_editor_picture" "$build/Quiverline.vst3" "$out" "$scale"
