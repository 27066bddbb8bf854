#!/usr/bin/env bash
# Render parity of the CLAP bundle with the VST3 bundle: clap_render plays the test
# input through Quiverline.clap with the settings of one case, cut into blocks of
# the given length, and the result must equal, sample for sample, what
# quiverline-render renders through the VST3 bundle with the same settings in its
# blocks of 512. The cases:
#   defaults         a fresh instance
#   pitch7grain40    --semitones 7 --grain 40
#   program0..3      each factory program by its index
#   automation       parity_automation.txt: changes at exact samples, as events at the
#                    same offsets of the CLAP blocks
# Each case with "-flush" after its name sets its starting values through a
# params.flush before activation, as hosts restoring a project do, instead of as
# events at the first sample.
# usage: render_parity.sh VST3_BUNDLE RENDER_TOOL CLAP_RENDER AUDIO_TOOL AUTOMATION WORK_DIR CASE BLOCK
set -euo pipefail
vst3=$1 render=$2 clap=$3 audio=$4 automation=$5 work=$6 case=$7 block=$8

start=events
name=$case
if [[ $case == *-flush ]]; then
  start=flush
  name=${case%-flush}
fi
case $name in
  defaults) opts=() ;;
  pitch7grain40) opts=(--semitones 7 --grain 40) ;;
  program[0-3]) opts=(--program "${name#program}") ;;
  automation) opts=(--semitones -3 --automation "$automation") ;;
  *) echo "render_parity: no case $case" >&2; exit 2 ;;
esac

rm -rf "$work" && mkdir -p "$work"
"$audio" signal "$work/in.wav"
"$render" --quiet --bundle "$vst3" "${opts[@]}" "$work/in.wav" "$work/vst3.wav"
"$clap" --block "$block" --start "$start" "${opts[@]}" "$work/in.wav" "$work/clap.wav"
if ! "$audio" compare "$work/vst3.wav" "$work/clap.wav"; then
  echo "render_parity: $case in blocks of $block differs from the VST3 render" >&2
  exit 1
fi
echo "render_parity: $case in blocks of $block equals the VST3 render"

# The settings must make a difference, or the comparison proves little. A fresh
# instance plays program 0.
if [[ $name != defaults && $name != program0 ]]; then
  "$render" --quiet --bundle "$vst3" "$work/in.wav" "$work/defaults.wav"
  if "$audio" compare "$work/defaults.wav" "$work/vst3.wav" >/dev/null 2>&1; then
    echo "render_parity: $case renders the same as the defaults" >&2
    exit 1
  fi
fi
