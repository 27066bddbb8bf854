#!/usr/bin/env bash
# The arm64 port, tested on an amd64 machine through qemu-aarch64-static:
#  1. build-arm64-test/ (the arm64-test preset: a Release cross build with the tests,
#     without sanitizers, which the x86-64 runs above cover): every CTest test under
#     qemu but those that need an X server (label x11), a real LV2 host of this
#     machine (lv2_*; the arm64 lv2apply runs below; clap_qtractor_scan, Qtractor's
#     scanner) or that start quiverline-render as a program of this machine
#     (RenderTool.*, clap_render_parity_*; the arm64 tool is run below). That keeps
#     the engine's bit-exact cross-checks against the plain transcription, the
#     float-mode tests (FPCR), the state, parameter and program tests through the
#     VST3, LV2 and CLAP libraries, and the rest of the unit and host-level suites;
#  2. scripts/package-test.sh --arch arm64: the arm64 package (build-package-arm64/),
#     linted, its files listed, installed into a scratch root and run from there;
#  3. render parity, each case with no sample differing: the packaged arm64
#     quiverline-render through the arm64 VST3 bundle against the x86-64 one through
#     the x86-64 bundle (the "package" preset's build-package/), for the demo at the
#     defaults, at --semitones 7 --grain 40, with each factory program and with an
#     automation file, and for a test signal and a tone decaying into the subnormal
#     range read from files;
#  4. the arm64 LV2 bundle through the arm64 lv2apply (from lilv-utils:arm64, which
#     cannot be installed beside the amd64 lilv-utils, so its program is unpacked
#     into build-arm64-test/lilv-utils/), equal to the same x86-64 references for the
#     files' cases (the demo phrase exists only inside quiverline-render).
# Prints how long it took on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

fail() { echo "arm64-test.sh: $*" >&2; exit 1; }

[[ $(dpkg --print-architecture) == amd64 ]] || fail "runs on amd64 machines (it tests the cross build)"
bash scripts/setup-deps.sh --arm64
echo "== arm64 dependencies in place after $((SECONDS - start)) s"
# No more jobs than the machine's share allows.
jobs=$(($(nproc) < 8 ? $(nproc) : 8))
qemu=(qemu-aarch64-static)

echo "== arm64 test build (build-arm64-test/): the suite under qemu"
cmake --preset arm64-test >/dev/null
cmake --build --preset arm64-test -j"$jobs"
ctest --test-dir build-arm64-test -j"$jobs" --output-on-failure -LE x11 \
  -E '^(lv2_|RenderTool\.|clap_render_parity_|clap_qtractor_scan$)'

echo "== the arm64 package (build-package-arm64/) at $((SECONDS - start)) s"
bash scripts/package-test.sh --arch arm64

echo "== the x86-64 references (build-package/) at $((SECONDS - start)) s"
cmake --preset package >/dev/null
cmake --build --preset package -j"$jobs" --target Quiverline quiverline-render

echo "== render parity: arm64 against x86-64 at $((SECONDS - start)) s"
x86=build-package
arm=build-package-arm64
audio=("${qemu[@]}" build-arm64-test/tests/lv2/lv2_audio_tool)
work=build-arm64-test/parity
rm -rf "$work" && mkdir -p "$work"
"${audio[@]}" signal "$work/signal.wav"
"${audio[@]}" decay "$work/decay.wav"
# Changes inside blocks and on their boundaries (512 frames), programs among them.
cat >"$work/automation.txt" <<'EOF'
0.25          Semitones    -7
0.5           Granularity  35
1.0           Stages       12
1.3333333333  Program      WishyWoshy
2.0           Semitones    5
2.5           Granularity  120
3.5           Semitones    -12
EOF
# name;input (demo, or a file of the work folder);quiverline-render options;lv2apply
# controls, for the cases lv2apply also renders
cases=(
  "demo-defaults;demo;;"
  "demo-pitch7grain40;demo;--semitones 7 --grain 40;"
  "demo-program0;demo;--program Default;"
  "demo-program1;demo;--program Soft Flange;"
  "demo-program2;demo;--program Hard Flange;"
  "demo-program3;demo;--program WishyWoshy;"
  "demo-automation;demo;--automation $work/automation.txt;"
  "signal-defaults;signal;;-"
  "signal-pitch7grain40;signal;--semitones 7 --grain 40;-c semitones 7 -c granularity 40"
  "signal-program0;signal;--program 0;-c program 0"
  "signal-program1;signal;--program 1;-c program 1"
  "signal-program2;signal;--program 2;-c program 2"
  "signal-program3;signal;--program 3;-c program 3"
  "decay-defaults;decay;;-"
  "decay-program2;decay;--program 2;-c program 2"
)

# lv2apply of lilv-utils:arm64, of the version of the arm64 lilv library installed.
lilv=build-arm64-test/lilv-utils
lilv_version=$(dpkg-query -W -f='${Version}' liblilv-0-0:arm64)
if [[ ! -x $lilv/usr/bin/lv2apply || $(cat "$lilv/version" 2>/dev/null) != "$lilv_version" ]]; then
  rm -rf "$lilv" && mkdir -p "$lilv"
  (cd "$lilv" && apt-get download -q "lilv-utils:arm64=$lilv_version" >/dev/null 2>&1) ||
    fail "cannot download lilv-utils:arm64 $lilv_version"
  dpkg-deb -x "$lilv"/lilv-utils_*_arm64.deb "$lilv"
  echo "$lilv_version" >"$lilv/version"
fi
file -L "$lilv/usr/bin/lv2apply" | grep -q 'ARM aarch64' || fail "$lilv/usr/bin/lv2apply is not an arm64 program"
# lilv takes only absolute paths.
lv2_path=$(realpath "$work")/lv2
mkdir -p "$lv2_path"
ln -s "$(realpath "$arm/Quiverline.lv2")" "$lv2_path/Quiverline.lv2"

# The options are split at their spaces, but for a program name after --program.
render() {  # TOOL... -- BUNDLE INPUT OPTIONS OUT
  local -a tool=()
  while [[ $1 != -- ]]; do tool+=("$1"); shift; done
  local bundle=$2 input=$3 options=$4 out=$5
  local -a args=(--quiet --bundle "$bundle")
  if [[ $options == "--program "* ]]; then
    args+=(--program "${options#--program }")
  elif [[ -n $options ]]; then
    read -r -a more <<<"$options"
    args+=("${more[@]}")
  fi
  if [[ $input == demo ]]; then
    "${tool[@]}" "${args[@]}" --demo "$out"
  else
    "${tool[@]}" "${args[@]}" "$work/$input.wav" "$out"
  fi
}

failed=0
compared=0
for c in "${cases[@]}"; do
  IFS=';' read -r name input options controls <<<"$c"
  render "$x86/quiverline-render" -- "$x86/Quiverline.vst3" "$input" "$options" "$work/$name.x86_64.wav"
  render "${qemu[@]}" "$arm/quiverline-render" -- "$arm/Quiverline.vst3" "$input" "$options" \
    "$work/$name.aarch64.wav"
  outputs=(aarch64)
  if [[ -n $controls ]]; then
    [[ $controls == - ]] && controls=
    # shellcheck disable=SC2086
    LV2_PATH=$lv2_path "${qemu[@]}" "$lilv/usr/bin/lv2apply" -i "$work/$input.wav" -o "$work/$name.lv2.wav" \
      $controls urn:hollowmere:quiverline
    outputs+=(lv2)
  fi
  for output in "${outputs[@]}"; do
    compared=$((compared + 1))
    if result=$("${audio[@]}" compare "$work/$name.x86_64.wav" "$work/$name.$output.wav" 2>&1); then
      echo "   $name, $output: ${result#compare: }"
    else
      echo "   $name, $output differs from x86-64: ${result#compare: }" >&2
      failed=1
    fi
  done
done
# The settings must make a difference, or the comparisons prove little. A fresh
# instance plays program 0.
for c in "${cases[@]}"; do
  IFS=';' read -r name input _ <<<"$c"
  [[ $name == *-defaults || $name == *-program0 ]] && continue
  if "${audio[@]}" compare "$work/$input-defaults.x86_64.wav" "$work/$name.x86_64.wav" >/dev/null 2>&1; then
    echo "   $name renders the same as $input-defaults" >&2
    failed=1
  fi
done
[[ $failed -eq 0 ]] || fail "arm64 renders differ from the x86-64 ones"
echo "   $compared renders identical to the x86-64 ones"

echo "== arm64 tests passed after $((SECONDS - start)) s"
