#!/usr/bin/env bash
# Installs the build and test dependencies and runs every test:
#  1. build-test/: RelWithDebInfo with AddressSanitizer and UndefinedBehaviorSanitizer,
#     the whole CTest suite (including the JUCE host under Xvfb);
#  2. build-tsan/: ThreadSanitizer, only the tests labelled "tsan".
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-deps.sh --test

jobs=$(nproc)
start=$SECONDS

echo "== ASan+UBSan build (build-test/)"
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUIVERLINE_SANITIZE=address -DQUIVERLINE_TESTS=ON
cmake --build build-test -j"$jobs"
(cd build-test && ctest --output-on-failure -j"$jobs")
echo "== ASan+UBSan suite passed after $((SECONDS - start)) s"

echo "== ThreadSanitizer build (build-tsan/): tests labelled tsan"
# Neither the JUCE host nor the benchmarks run under TSan: leave them out.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUIVERLINE_SANITIZE=thread -DQUIVERLINE_TESTS=ON \
  -DQUIVERLINE_JUCE_HOST=OFF -DQUIVERLINE_BENCH=OFF
cmake --build build-tsan -j"$jobs"
tsan_count=$(cd build-tsan && ctest -N -L tsan | sed -n 's/^Total Tests: *//p')
if [[ "${tsan_count:-0}" -eq 0 ]]; then
  echo "== no tests are labelled tsan yet: nothing to run under ThreadSanitizer"
else
  (cd build-tsan && ctest --output-on-failure -j"$jobs" -L tsan)
fi
echo "== all tests passed after $((SECONDS - start)) s"
