#!/usr/bin/env bash
# What the bundle's two libraries link and carry. The DSP library (quiverline.so) loads
# on a headless machine (an ffmpeg or GStreamer server): it names none of libxcb,
# libfreetype and libpng, and holds no editor code and no font. The UI library holds
# the editor and no processor. Each check is also run where its answer must be yes, so
# a tool that sees nothing cannot pass it.
# usage: libraries.sh BUNDLE
set -euo pipefail
bundle=$(realpath "$1")
dsp=$bundle/quiverline.so ui=$bundle/quiverline_ui.so
fail() { echo "libraries: $*" >&2; exit 1; }
[[ -f "$dsp" && -f "$ui" ]] || fail "no quiverline.so and quiverline_ui.so in $bundle"

dsp_libs=$(ldd "$dsp") || fail "ldd $dsp failed"
ui_libs=$(ldd "$ui") || fail "ldd $ui failed"
for lib in libxcb libfreetype libpng; do
  if grep -q "$lib" <<<"$dsp_libs"; then fail "quiverline.so links $lib: $(grep "$lib" <<<"$dsp_libs")"; fi
  grep -q "$lib" <<<"$ui_libs" || fail "quiverline_ui.so does not link $lib, so ldd shows nothing here"
done
echo "libraries: quiverline.so links none of libxcb, libfreetype, libpng"

# The caption fonts' own bytes carry their family name.
if grep -aq "Liberation" "$dsp"; then fail "quiverline.so embeds a caption font"; fi
grep -aq "Liberation" "$ui" || fail "quiverline_ui.so embeds no caption font, so the search finds nothing"
echo "libraries: quiverline.so embeds no font"

# Symbols, where the libraries keep a symbol table (hidden symbols are not exported).
symbols() { nm -C "$1" 2>/dev/null || true; }
dsp_symbols=$(symbols "$dsp") ui_symbols=$(symbols "$ui")
if [[ -n "$dsp_symbols" && -n "$ui_symbols" ]]; then
  editor="quiverline::granularX11|marlin::fontstore::|marlinFontLiberationSans|quiverlineGranularDialPNG"
  processor="quiverline::processor::|marlin::tarngranular::|marlin::programbank::"
  if grep -qE "$editor" <<<"$dsp_symbols"; then fail "quiverline.so holds editor code: $(grep -E "$editor" <<<"$dsp_symbols" | head -3)"; fi
  grep -qE "$editor" <<<"$ui_symbols" || fail "no editor symbols in quiverline_ui.so, so the search finds nothing"
  if grep -qE "$processor" <<<"$ui_symbols"; then fail "quiverline_ui.so holds the processor: $(grep -E "$processor" <<<"$ui_symbols" | head -3)"; fi
  grep -qE "$processor" <<<"$dsp_symbols" || fail "no processor symbols in quiverline.so, so the search finds nothing"
  echo "libraries: quiverline.so holds no editor code, quiverline_ui.so no processor"
else
  echo "libraries: no symbol tables (stripped): the code checks are skipped"
fi
