#!/usr/bin/env bash
# The LV2 bundle as hosts and the LV2 tools read it: every .ttl parses (serdi), the
# data validates against the LV2 vocabularies (lv2_validate), lilv finds the plug-in
# with its ports, presets and UI, and the libraries export only their descriptor.
# usage: validate_bundle.sh BUNDLE WORK_DIR
set -euo pipefail
bundle=$(realpath "$1") work=$2
uri=urn:hollowmere:quiverline
fail() { echo "validate_bundle: $*" >&2; exit 1; }

for ttl in "$bundle"/*.ttl; do
  serdi -q -o ntriples "$ttl" >/dev/null || fail "serdi rejects $(basename "$ttl")"
done
echo "validate_bundle: serdi parses every .ttl"

# lv2_validate prints "Found N errors" and still exits 0 when N > 0.
report=$(cd "$bundle" && lv2_validate ./*.ttl 2>&1) || fail "lv2_validate failed: $report"
grep -q "Found 0 errors" <<<"$report" || fail "lv2_validate: $report"
echo "validate_bundle: lv2_validate finds no errors"

rm -rf "$work" && mkdir -p "$work"
ln -s "$bundle" "$work/Quiverline.lv2"
export LV2_PATH=$work:/usr/lib/lv2
lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri"
info=$(lv2info "$uri")
expect() { grep -qE "$1" <<<"$info" || fail "lv2info shows no $2"; }
expect "Class:[[:space:]]+Pitch Shifter Plugin" "pitch shifter class"
expect "Has latency:[[:space:]]+no" "latency-free plug-in"
for symbol in in_l in_r out_l out_r semitones granularity stages mix program; do
  expect "Symbol:[[:space:]]+$symbol\$" "port $symbol"
done
for preset in Default "Soft Flange" "Hard Flange" WishyWoshy; do
  expect "^[[:space:]]+$preset\$" "preset $preset"
done
if grep -q "Required Features" <<<"$info"; then fail "the plug-in requires features"; fi
if [[ -e "$bundle/quiverline_ui.so" ]]; then
  expect "X11UI" "X11 UI"
fi
echo "validate_bundle: lv2ls and lv2info show the plug-in, its ports and presets"

for lib in "$bundle"/*.so; do
  exported=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBRVW]$/ { print $3 }' | sort -u)
  case "$(basename "$lib")" in
    quiverline.so) want=lv2_descriptor ;;
    quiverline_ui.so) want=lv2ui_descriptor ;;
    *) fail "unexpected library $(basename "$lib")" ;;
  esac
  [[ "$exported" == "$want" ]] || fail "$(basename "$lib") exports: $exported"
done
echo "validate_bundle: each library exports only its descriptor"

# The LV2 libraries are linked without the VST3 layer: none of its code is in them.
for lib in "$bundle"/*.so; do
  if nm -C "$lib" | grep -qE "funknown_|componentWrapper|marlin::plugin::"; then
    fail "$(basename "$lib") holds VST3 layer code"
  fi
done
echo "validate_bundle: the libraries hold no VST3 layer code"
