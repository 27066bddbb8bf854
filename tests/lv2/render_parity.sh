#!/usr/bin/env bash
# Render parity of the LV2 bundle with the VST3 bundle: lv2apply (one frame per
# run) and ecasound (1024 frames, float files) render the test input at the default
# ports, at semitones 7 granularity 40, and at program 2; each must equal,
# sample for sample, what quiverline-render renders through the VST3 bundle with the
# same settings.
# usage: render_parity.sh LV2_BUNDLE VST3_BUNDLE RENDER_TOOL AUDIO_TOOL WORK_DIR
set -euo pipefail
bundle=$1 vst3=$2 render=$3 audio=$4 work=$5
uri=urn:hollowmere:quiverline

rm -rf "$work" && mkdir -p "$work/lv2"
ln -s "$(realpath "$bundle")" "$work/lv2/Quiverline.lv2"
export LV2_PATH=$work/lv2
"$audio" signal "$work/in.wav"

# name | quiverline-render options | lv2apply controls | ecasound values (semitones,
# granularity, stages, mix, program)
cases=(
  "defaults|||2,1,5,50,0"
  "pitch7grain40|--semitones 7 --grain 40|-c semitones 7 -c granularity 40|7,40,5,50,0"
  "program2|--program 2|-c program 2|2,1,5,50,2"
)
failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r name vst3opts lv2opts ecaopts <<<"$c"
  # shellcheck disable=SC2086
  "$render" --quiet --bundle "$vst3" $vst3opts "$work/in.wav" "$work/$name.vst3.wav"
  # shellcheck disable=SC2086
  lv2apply -i "$work/in.wav" -o "$work/$name.lv2apply.wav" $lv2opts "$uri"
  ecasound -q -f:f32_le,2,48000 -i "$work/in.wav" -o "$work/$name.ecasound.wav" "-elv2:$uri,$ecaopts" >/dev/null
  for host in lv2apply ecasound; do
    if "$audio" compare "$work/$name.vst3.wav" "$work/$name.$host.wav"; then
      echo "render_parity: $name through $host equals the VST3 render"
    else
      echo "render_parity: $name through $host differs from the VST3 render" >&2
      failed=1
    fi
  done
done
# The settings must make a difference, or the comparisons above prove little.
for name in pitch7grain40 program2; do
  if "$audio" compare "$work/defaults.vst3.wav" "$work/$name.vst3.wav" >/dev/null 2>&1; then
    echo "render_parity: $name renders the same as the defaults" >&2
    failed=1
  fi
done
exit $failed
