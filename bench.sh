#!/usr/bin/env bash
# Builds the optimised preset and runs every benchmark program, then prints a
# summary of the ratios: each path against its baseline of the same run.
# Arguments go to every program (for instance --benchmark_filter=Table or
# --benchmark_repetitions=5); BENCH_CPU=N runs each on core N alone
# (taskset), as ratios are best taken on one core.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "${JOBS:-$(nproc)}"
pin=()
if [ -n "${BENCH_CPU:-}" ]; then pin=(taskset -c "$BENCH_CPU"); fi
# The update server of the patcher benchmarks runs on the cores this script
# was given, not on the one core of BENCH_CPU.
DV_BENCH_SERVER_CPUS=$(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status)
export DV_BENCH_SERVER_CPUS
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for b in build/release/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")" | tee -a "$out"
  # A program that draws in a real window gets an X server of its own.
  xvfb=()
  case $(basename "$b") in *_xvfb) xvfb=(scripts/xvfb-exec.sh) ;; esac
  "${xvfb[@]}" "${pin[@]}" "$b" "$@" | tee -a "$out"
done
# Pairs of separate benchmarks of one program (path|baseline;...), compared
# by their median times. None now: every ratio comes from one benchmark that
# times both sides in the same iterations (the virtual stubs against the
# direct ones is BM_VirStubVsDirect, the sync pass's growth BM_UpdateGrowth).
pairs=""
# The goals set for ratios, shown beside their medians.
goals="BM_UpdateVsRaw/objects:1000/percent:1|ratio|3;BM_UpdateVsRaw/objects:10000/percent:1|ratio|3"
goals="$goals;BM_UpdateGrowthSameChanged/objects:1000/changed:10|ratio|1.5"
goals="$goals;BM_StubRoundTrip/iterations:1|p99_ratio|2"
goals="$goals;BM_ClientStartToFirstFrame/iterations:2|path_ms|1000;BM_ClientStartToLobby/iterations:2|path_ms|2000"
goals="$goals;BM_UIEveryWidgetFrame|path_ms|8;BM_UIEveryWidgetSteadyFrame|ratio|0.1"
goals="$goals;BM_LuaBoundGetter|ratio|2"
awk -v PAIRS="$pairs" -v GOALS="$goals" -f bench/summary.awk "$out"
