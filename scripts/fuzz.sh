#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan+UBSan, build-fuzz/) and runs each from the
# seed corpus in fuzz/corpus/<target>/.
#   scripts/fuzz.sh [--runs N | --time SECONDS] [--jobs N] [TARGET...]
#     --runs N    every target runs its seeds and then N generated inputs (default 20000)
#     --time S    every target runs for S seconds instead
#     --jobs N    libFuzzer jobs per target, each with one worker (default 1)
#     TARGET      state_load, custom_state, bank, param_text (default: all four)
# Inputs found to add coverage go to build-fuzz/corpus/<target>/ (kept between runs),
# failing inputs to build-fuzz/findings/<target>/. Exits non-zero when a target fails;
# copy a failing input into fuzz/corpus/<target>/ once the fault is fixed.
# Runs use fixed seeds (-seed=1 for the first job), so a --runs run is repeatable.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: $0 [--runs N | --time SECONDS] [--jobs N] [TARGET...]" >&2; exit 2; }

all_targets=(state_load custom_state bank param_text)
runs=20000
seconds=
jobs=1
targets=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) [[ $# -ge 2 ]] || usage; runs=$2; seconds=; shift 2 ;;
    --time) [[ $# -ge 2 ]] || usage; seconds=$2; shift 2 ;;
    --jobs) [[ $# -ge 2 ]] || usage; jobs=$2; shift 2 ;;
    -h|--help) usage ;;
    -*) usage ;;
    *) targets+=("$1"); shift ;;
  esac
done
[[ ${#targets[@]} -gt 0 ]] || targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
  [[ " ${all_targets[*]} " == *" $t "* ]] || { echo "fuzz.sh: unknown target $t" >&2; usage; }
done

command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is missing (scripts/setup-deps.sh --test)" >&2; exit 1; }
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" --target "${targets[@]/%/_fuzzer}"

# The state loader's inputs reach beyond one 4096-byte chunk of a stream without
# seek; the others stay small. No input may make the plug-in allocate much: the
# largest legitimate allocation is the stream's own length.
max_len() { case "$1" in state_load) echo 6000 ;; *) echo 1024 ;; esac; }

failed=0
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t"
  args=(-max_len="$(max_len "$t")" -malloc_limit_mb=32 -rss_limit_mb=2048 -timeout=20
        -artifact_prefix="findings/$t/" -print_final_stats=1)
  if [[ -n "$seconds" ]]; then
    args+=(-max_total_time="$seconds")
  else
    args+=(-runs="$runs")
  fi
  if [[ "$jobs" -gt 1 ]]; then
    args+=(-jobs="$jobs" -workers="$jobs")
  else
    args+=(-seed=1)
  fi
  log=build-fuzz/$t.log
  echo "== fuzzing $t ($( [[ -n "$seconds" ]] && echo "$seconds s" || echo "$runs inputs" ), $jobs job(s))"
  # From the build tree: parallel jobs write fuzz-<n>.log into the working directory.
  rm -f build-fuzz/fuzz-*.log
  (cd build-fuzz && "./fuzz/${t}_fuzzer" "${args[@]}" "corpus/$t" "../fuzz/corpus/$t") >"$log" 2>&1 || failed=1
  for job_log in build-fuzz/fuzz-*.log; do
    [[ -e "$job_log" ]] || continue
    cat "$job_log" >>"$log"
    rm -f "$job_log"
  done
  grep -h -E '^stat::number_of_executed_units' "$log" | sed "s/^/   $t: /" || true
  if grep -q -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|fuzz invariant broken' "$log"; then
    failed=1
  fi
  if [[ $failed -ne 0 ]]; then
    echo "fuzz.sh: $t failed; see $log and build-fuzz/findings/$t/" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
done
echo "== fuzz targets passed: ${targets[*]}"
