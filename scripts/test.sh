#!/usr/bin/env bash
# Installs the build and test dependencies and runs every test:
#  1. build-test/: RelWithDebInfo with AddressSanitizer and UndefinedBehaviorSanitizer,
#     the whole CTest suite (including the JUCE host under Xvfb);
#  2. build-tsan/: ThreadSanitizer, building and running only the tests labelled "tsan";
#  3. build-release/: a plain Release bundle under pluginval and valgrind (scripts/validate.sh),
#     and the LV2 bundle in the hosts that cannot load a sanitized library (label lv2);
#  4. build-fuzz/: the libFuzzer targets, a fixed number of inputs each (scripts/fuzz.sh);
#  5. build-package/: the Debian package, linted, installed into a scratch root and
#     run from there (scripts/package-test.sh);
#  6. build-arm64-test/, build-package-arm64/: the arm64 cross build under
#     qemu-aarch64-static, its package, and its renders against the x86-64 ones
#     (scripts/arm64-test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

# The arm64 part (step 6) cross-builds on an amd64 machine; its cross tools and arm64
# libraries are installed with the rest, in one pass of apt. On an arm64 machine the
# steps before it already test the arm64 build, natively.
cross_arm64=()
[[ $(dpkg --print-architecture) != amd64 ]] || cross_arm64=(--arm64)
bash scripts/setup-deps.sh --test "${cross_arm64[@]}"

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
# Build only the programs of the tests labelled tsan: the label is given through
# quiverline_tsan_test (tests/CMakeLists.txt), which also puts the test's program
# into the target quiverline_tsan_programs.
cmake --build build-tsan -j"$jobs" --target quiverline_tsan_programs
tsan_count=$(cd build-tsan && ctest -N -L tsan | sed -n 's/^Total Tests: *//p')
if [[ "${tsan_count:-0}" -eq 0 ]]; then
  echo "== no tests are labelled tsan yet: nothing to run under ThreadSanitizer"
else
  ctest --preset tsan -j"$jobs"
fi

echo "== Release bundle: pluginval and the exit-order host under valgrind (build-release/)"
bash scripts/validate.sh

echo "== the LV2 bundle in Ardour and jalv, without sanitizers (build-release/): tests labelled lv2"
cmake --build --preset validate -j"$jobs" --target quiverline_lv2 lv2_instance_test lv2_state_sound lv2_ui_test
ctest --test-dir build-release -L lv2 -j1

echo "== fuzz targets, a fixed number of inputs each (build-fuzz/)"
bash scripts/fuzz.sh --runs 20000

echo "== Debian package: lintian, its files, installed into a scratch root (build-package/)"
bash scripts/package-test.sh

if [[ ${#cross_arm64[@]} -gt 0 ]]; then
  echo "== arm64: the cross build's tests under qemu, its package, render parity with x86-64"
  bash scripts/arm64-test.sh
fi

echo "== all tests passed after $((SECONDS - start)) s"
