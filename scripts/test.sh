#!/usr/bin/env bash
# Installs the build and test dependencies and runs every test:
#  1. build-test/: RelWithDebInfo with AddressSanitizer and UndefinedBehaviorSanitizer,
#     the whole CTest suite (including the JUCE host under Xvfb);
#  2. build-tsan/: ThreadSanitizer, building and running only the tests labelled "tsan";
#  3. build-release/: a plain Release bundle under pluginval and valgrind (scripts/validate.sh);
#  4. build-fuzz/: the libFuzzer targets, a fixed number of inputs each (scripts/fuzz.sh);
#  5. build-package/: the Debian package, linted, installed into a scratch root and
#     run from there (scripts/package-test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-deps.sh --test

jobs=$(nproc)
start=$SECONDS

echo "== ASan+UBSan build (build-test/)"
cmake --preset asan
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"
echo "== ASan+UBSan suite passed after $((SECONDS - start)) s"

echo "== ThreadSanitizer build (build-tsan/): tests labelled tsan"
# Neither the JUCE host nor the benchmarks run under TSan: the preset leaves them out.
cmake --preset tsan
# Build only the programs of the tests labelled tsan, read from the test files
# CMake wrote (CTest itself names no program before it is built). Tests found
# by gtest_discover_tests are not listed there: if a labelled program is not a
# target of the build, or none is found, build everything instead.
mapfile -t tsan_programs < <(find build-tsan -name CTestTestfile.cmake -exec cat {} + | awk '
  /^add_test\(/ {
    name = $1; sub(/^add_test\(\[=\[/, "", name); sub(/\]=\]$/, "", name)
    program = $2; gsub(/[")]/, "", program)
    # A test under its own X server names the program last: xvfb-run ... <program>.
    if (program ~ /xvfb-run$/) { program = $NF; gsub(/[")]/, "", program) }
    programs[name] = program
  }
  /^set_tests_properties\(/ && /LABELS "([^"]*;)?tsan(;[^"]*)?"/ {
    name = $1; sub(/^set_tests_properties\(\[=\[/, "", name); sub(/\]=\]$/, "", name)
    if (name in programs) print programs[name]
  }' | sort -u)
known_targets=$(cmake --build build-tsan --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p')
tsan_targets=()
for program in "${tsan_programs[@]}"; do
  name=$(basename "$program")
  if grep -qxF "$name" <<<"$known_targets"; then
    tsan_targets+=("$name")
  else
    tsan_targets=()
    break
  fi
done
if [[ ${#tsan_targets[@]} -gt 0 ]]; then
  echo "== building ${tsan_targets[*]}"
  cmake --build build-tsan -j"$jobs" --target "${tsan_targets[@]}"
else
  cmake --build build-tsan -j"$jobs"
fi
tsan_count=$(cd build-tsan && ctest -N -L tsan | sed -n 's/^Total Tests: *//p')
if [[ "${tsan_count:-0}" -eq 0 ]]; then
  echo "== no tests are labelled tsan yet: nothing to run under ThreadSanitizer"
else
  ctest --preset tsan -j"$jobs"
fi

echo "== Release bundle: pluginval and the exit-order host under valgrind (build-release/)"
bash scripts/validate.sh

echo "== fuzz targets, a fixed number of inputs each (build-fuzz/)"
bash scripts/fuzz.sh --runs 20000

echo "== Debian package: lintian, its files, installed into a scratch root (build-package/)"
bash scripts/package-test.sh

echo "== all tests passed after $((SECONDS - start)) s"
