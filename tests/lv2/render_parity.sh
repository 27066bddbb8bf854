#!/usr/bin/env bash
# Render parity of the LV2 bundle with the VST3 bundle: a host renders the test input
# with the settings of each of its cases, and the result must equal, sample for
# sample, what quiverline-render renders through the VST3 bundle with the same
# settings. The hosts, each with its own way of passing settings and of cutting the
# file into blocks:
#   lv2apply   control values, one frame per run
#   ecasound   the ports' values in order, 1024 frames, float files
#   lv2file    each factory preset by its label (the values the bundle's presets.ttl
#              holds), blocks of its default length
#   lv2proc    control values, blocks of an odd length, so the last one is short
#   ffmpeg     its lv2 filter with control values, planar float frames
#   gstreamer  its lv2 element with a property, interleaved float buffers
# usage: render_parity.sh LV2_BUNDLE VST3_BUNDLE RENDER_TOOL AUDIO_TOOL WORK_DIR HOST...
set -euo pipefail
bundle=$1 vst3=$2 render=$3 audio=$4 work=$5
shift 5
uri=urn:hollowmere:quiverline

# host;name;quiverline-render options;the host's settings[;input]. The same name stands
# for the same settings and input whichever host renders it. The input is the test
# signal, or "decay": a tone that decays through the subnormal range into silence, on
# which a host thread in flush-to-zero mode (ecasound's) would change the output unless
# the plug-in renders in its own floating-point mode.
cases=(
  "lv2apply;defaults;;"
  "lv2apply;pitch7grain40;--semitones 7 --grain 40;-c semitones 7 -c granularity 40"
  "lv2apply;program2;--program 2;-c program 2"
  "ecasound;defaults;;2,1,5,50,0"
  "ecasound;pitch7grain40;--semitones 7 --grain 40;7,40,5,50,0"
  "ecasound;program2;--program 2;2,1,5,50,2"
  "ecasound;decay-defaults;;2,1,5,50,0;decay"
  "ecasound;decay-program2;--program 2;2,1,5,50,2;decay"
  "lv2file;program0;--program 0;Default"
  "lv2file;program1;--program 1;Soft Flange"
  "lv2file;program2;--program 2;Hard Flange"
  "lv2file;program3;--program 3;WishyWoshy"
  "lv2proc;defaults;;"
  "lv2proc;pitch-5grain25stages9;--semitones -5 --grain 25 --stages 9;-c semitones:-5 -c granularity:25 -c stages:9"
  "ffmpeg;pitch7grain40;--semitones 7 --grain 40;semitones=7|granularity=40"
  "gstreamer;program2;--program 2;program=2"
)

# run_<host> IN OUT SETTINGS
run_lv2apply() {
  # shellcheck disable=SC2086
  lv2apply -i "$1" -o "$2" $3 "$uri"
}
run_ecasound() {
  ecasound -q -f:f32_le,2,48000 -i "$1" -o "$2" "-elv2:$uri,$3" >/dev/null
}
run_lv2file() {
  lv2file -i "$1" -o "$2" -P "$3" "$uri" >/dev/null
}
run_lv2proc() {
  # shellcheck disable=SC2086
  lv2proc -n 777 -i "$1" -o "$2" $3 "$uri" >/dev/null
}
run_ffmpeg() {
  # The filter graph and then the filter's options each take one level of
  # backslashes off the URI's colons.
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$1" \
    -af "lv2=p=${uri//:/\\\\:}${3:+:c=$3}" -c:a pcm_f32le "$2"
}
run_gstreamer() {
  # shellcheck disable=SC2086
  gst-launch-1.0 -q filesrc location="$1" ! wavparse ! "${uri//:/-}" $3 ! wavenc ! filesink location="$2"
}

rm -rf "$work" && mkdir -p "$work/lv2"
ln -s "$(realpath "$bundle")" "$work/lv2/Quiverline.lv2"
export LV2_PATH=$work/lv2
# GStreamer finds its LV2 elements by scanning LV2_PATH into its registry: a registry of
# this run's own sees this bundle and no other.
export GST_REGISTRY=$work/gstreamer-registry.bin
"$audio" signal "$work/in.wav"
"$audio" decay "$work/decay.wav"

failed=0
ran=0
declare -A rendered=()
vst3render() {  # NAME OPTIONS INPUT
  if [[ -z ${rendered[$1]:-} ]]; then
    # shellcheck disable=SC2086
    "$render" --quiet --bundle "$vst3" $2 "$3" "$work/$1.vst3.wav"
    rendered[$1]=1
  fi
}
vst3render defaults "" "$work/in.wav"
for host in "$@"; do
  declare -F "run_$host" >/dev/null || { echo "render_parity: no host $host" >&2; exit 2; }
  for c in "${cases[@]}"; do
    IFS=';' read -r caseHost name vst3opts settings input <<<"$c"
    [[ $caseHost == "$host" ]] || continue
    in=$work/${input:-in}.wav
    vst3render "$name" "$vst3opts" "$in"
    out=$work/$name.$host.wav
    ran=$((ran + 1))
    if ! "run_$host" "$in" "$out" "$settings"; then
      echo "render_parity: $host failed on $name" >&2
      failed=1
    elif "$audio" compare "$work/$name.vst3.wav" "$out"; then
      echo "render_parity: $name through $host equals the VST3 render"
    else
      echo "render_parity: $name through $host differs from the VST3 render" >&2
      failed=1
    fi
  done
done
[[ $ran -gt 0 ]] || { echo "render_parity: no case for $*" >&2; exit 2; }

# The settings must make a difference, or the comparisons above prove little. A
# fresh instance plays program 0.
for name in "${!rendered[@]}"; do
  [[ $name == defaults || $name == program0 || $name == decay-* ]] && continue
  if "$audio" compare "$work/defaults.vst3.wav" "$work/$name.vst3.wav" >/dev/null 2>&1; then
    echo "render_parity: $name renders the same as the defaults" >&2
    failed=1
  fi
done
exit $failed
