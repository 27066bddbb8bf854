#!/usr/bin/env bash
# Checks a plain Release build of the bundle (build-release/) the way hosts use it:
#  1. pluginval at strictness 10 without its editor tests, once in order and then
#     repeated and shuffled at fixed seeds; then with its editor tests under Xvfb,
#     in order and shuffled; every run must report SUCCESS;
#  2. the exit-order host (a host that releases its instance and closes its editor
#     from a static destructor after main returned) under valgrind, with its own
#     Xvfb: no invalid read or write.
# pluginval loads the bundle into its own process, which has no sanitizer runtime,
# so this bundle is built without sanitizers. pluginval is the program PLUGINVAL
# names, else the one ../shared/tools/pluginval/build.sh builds once per machine;
# without either, the pluginval runs are skipped with a note.
set -euo pipefail
cd "$(dirname "$0")/.."

# Seeds 1, 2, 3 and 10 shuffle the processing tests so that parameter jumps show
# subnormal output if any leaves the plug-in. Seed 7 runs "Plugin state
# restoration" right after "Fuzz parameters", whose random program change reloads
# the other parameters from the program's memory: it passes only because the
# plug-in tells the host of every program, so that pluginval's cached values follow.
# Left out: 4, 6, 8 and 9, whose order runs "Allocations during process" before any
# other processing. They fail on six allocations and deletions inside pluginval's
# own JUCE 7.0.5 host, not in the plug-in: under gdb, every one is in
# juce::VST3PluginInstance::processAudio growing a std::vector<float*> (its buffer
# mapper's channel pointer lists, on an instance's first process call), with no
# frame inside the plug-in's module.
seeds=(1 2 3 5 7 10)
jobs=$(nproc)

cmake --preset validate >/dev/null
cmake --build --preset validate -j"$jobs" --target Quiverline exit_order_host
bundle=$PWD/build-release/Quiverline.vst3

# pluginval: PLUGINVAL when set, else built by the sibling ../shared folder; a clone
# without either runs every other step and says how to add pluginval.
pluginval=
if [[ -n "${PLUGINVAL:-}" ]]; then
  [[ -x "$PLUGINVAL" ]] || { echo "validate.sh: PLUGINVAL=$PLUGINVAL is not an executable file" >&2; exit 1; }
  pluginval=$PLUGINVAL
elif [[ -f ../shared/tools/pluginval/build.sh ]]; then
  pluginval=$(bash ../shared/tools/pluginval/build.sh)
else
  echo "validate.sh: skipping pluginval: PLUGINVAL is not set and ../shared/tools/pluginval/build.sh does not exist; set PLUGINVAL=/path/to/pluginval to run it"
fi
logs=build-release/pluginval
rm -rf "$logs"
mkdir -p "$logs"

xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset")

# validate <log name> <pluginval options...>: one run, which must end in SUCCESS.
# With the log name gui-*, the editor tests run too, on a display of their own.
validate() {
  local name=$1
  shift
  local log=$logs/$name.log
  local run=("$pluginval" --strictness-level 10 --skip-gui-tests)
  [[ $name == gui-* ]] && run=("${xvfb[@]}" "$pluginval" --strictness-level 10)
  if "${run[@]}" "$@" --validate "$bundle" >"$log" 2>&1 &&
     grep -q '^SUCCESS' "$log" && ! grep -q -i 'subnormal' "$log"; then
    echo "   pluginval $name $*: SUCCESS"
  else
    echo "validate.sh: pluginval $* failed; its log ($log) ends:" >&2
    tail -n 60 "$log" >&2
    exit 1
  fi
}

# The pluginval runs, when there is a pluginval (see above).
if [[ -n "$pluginval" ]]; then
echo "== pluginval, strictness 10"
validate in-order
for seed in "${seeds[@]}"; do
  validate "seed-$seed" --repeat 3 --randomise --random-seed "$seed"
done
echo "== pluginval, strictness 10, with the editor tests"
validate gui-in-order
validate gui-seed-1 --repeat 3 --randomise --random-seed 1
fi

echo "== exit-order host under valgrind"
command -v valgrind >/dev/null || { echo "validate.sh: valgrind is missing (scripts/setup-deps.sh --test)" >&2; exit 1; }
"${xvfb[@]}" valgrind --error-exitcode=1 --quiet build-release/tests/host_tests/exit_order_host "$bundle"
echo "== validation passed"
