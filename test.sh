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

# Each phase's wall time and the processor time its commands took (user and
# system, all children), printed as it ends: where a clean run's time goes.
phase_start=$SECONDS
phase_cpu=0
phase_times=$(mktemp)
trap 'rm -f "$phase_times"' EXIT
phase() {
  local cpu
  # In this shell (not a subshell of $(...)), so that its children count.
  times >"$phase_times"
  cpu=$(awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); s += t[1] * 60 + t[2] } }
             END { printf "%.0f", s }' "$phase_times")
  echo "phase $1: $((SECONDS - phase_start)) s wall, $((cpu - phase_cpu)) s processor"
  phase_start=$SECONDS
  phase_cpu=$cpu
}
phase setup

JOBS=${JOBS:-$(nproc)}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# The presets compile each folder as a few large units (CMake's unity build):
# headers are read once a unit instead of once a source. DV_UNITY_BUILD=OFF
# builds one object per source instead.
UNITY=${DV_UNITY_BUILD:-ON}

cmake --preset test -DCMAKE_UNITY_BUILD="$UNITY" >/dev/null
cmake --preset fuzz -DCMAKE_UNITY_BUILD="$UNITY" >/dev/null
# The tests that start threads under ThreadSanitizer: their own build of only them.
cmake --preset tsan -DCMAKE_UNITY_BUILD="$UNITY" >/dev/null

# The three builds run side by side, the fuzz and tsan ones with their output
# kept and shown once they end: alone, each left the cores idle while its
# last units and links finished one at a time.
build_logs=$(mktemp -d)
# shellcheck disable=SC2046 # the job ids, one word each
trap 'kill $(jobs -p) 2>/dev/null || true; rm -f "$phase_times"; rm -rf "$build_logs"' EXIT
builds=0
wait_build() {
  if wait "$2"; then
    echo "== $1 build: done ($(grep -c '^\[' "$build_logs/$1") steps)"
  else
    echo "== $1 build failed:"
    cat "$build_logs/$1"
    builds=1
  fi
}
cmake --build --preset fuzz -j "$JOBS" >"$build_logs/fuzz" 2>&1 &
fuzz_build=$!
cmake --build --preset tsan -j "$JOBS" >"$build_logs/tsan" 2>&1 &
tsan_build=$!
cmake --build --preset test -j "$JOBS" || builds=1
wait_build fuzz "$fuzz_build"
wait_build tsan "$tsan_build"
phase "test, fuzz and tsan builds"
if [ $builds -ne 0 ]; then
  exit 1
fi

status=0
# Fuzz runs first so that the suite's summary is the closing line.
ctest --preset fuzz -j "$JOBS" || status=1
phase "fuzz runs"
ctest --preset tsan -j "$JOBS" || status=1
phase "tsan tests"
# The suites wait on servers, windows and child programs for a quarter of
# their time: a few more tests than cores keep the cores busy meanwhile.
TEST_JOBS=${TEST_JOBS:-$((JOBS + 2))}
ctest --preset test -j "$TEST_JOBS" || status=1
phase "tests"
exit $status
