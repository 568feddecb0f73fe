#!/usr/bin/env bash
# Installs what is missing, checks the layout of the sources, builds everything,
# and runs every test: the GoogleTest suites (sanitizer build, warnings are
# errors) and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")"

bash scripts/install-deps.sh

# Layout first: it takes seconds and names every file to fix.
format=0
bash scripts/check-format.sh || format=$?
if [ $format -ne 0 ] && [ $format -ne 77 ]; then
  exit 1
fi

JOBS=${JOBS:-$(nproc)}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The presets compile each folder as a few large units (CMake's unity build):
# headers are read once a unit instead of once a source. DV_UNITY_BUILD=OFF
# builds one object per source instead.
UNITY=${DV_UNITY_BUILD:-ON}

cmake --preset test -DCMAKE_UNITY_BUILD="$UNITY" >/dev/null
cmake --build --preset test -j "$JOBS"

cmake --preset fuzz -DCMAKE_UNITY_BUILD="$UNITY" >/dev/null
cmake --build --preset fuzz -j "$JOBS"

# The tests that start threads under ThreadSanitizer: their own build of only them.
cmake --preset tsan -DCMAKE_UNITY_BUILD="$UNITY" >/dev/null
cmake --build --preset tsan -j "$JOBS"

status=0
# Fuzz runs first so that the suite's summary is the closing line.
ctest --preset fuzz -j "$JOBS" || status=1
ctest --preset tsan -j "$JOBS" || status=1
ctest --preset test -j "$JOBS" || status=1
exit $status
