#!/usr/bin/env bash
# A short libFuzzer run: the seed corpus is read, new inputs go to a scratch copy.
set -euo pipefail
target=$1 corpus=$2 work=$3 seconds=$4
mkdir -p "$work"
if [ -d "$corpus" ]; then cp -n "$corpus"/* "$work"/ 2>/dev/null || true; fi
exec "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "$work"
