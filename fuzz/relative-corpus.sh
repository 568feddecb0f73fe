#!/usr/bin/env bash
# relative-corpus.sh TARGET CORPUS WORK: runs a fuzz target once over its seeds
# named by a relative path, as a person starting a campaign by hand names them
# (the short runs name theirs by full paths). libFuzzer runs an empty input
# first and reads the corpus after it, so a target that leaves the current
# folder changed reads none of them. Passes when the run ends with 0 and its
# INITED line counts at least one input in the corpus.
set -euo pipefail
target=$(realpath "$1") corpus=$2 work=$3
rm -rf "$work"
mkdir -p "$work/seeds"
cp "$corpus"/* "$work/seeds/"
cd "$work"
status=0
out=$("$target" -runs=0 -rss_limit_mb=2048 -timeout=10 seeds 2>&1) || status=$?
inited=$(grep -m 1 -P '\tINITED ' <<<"$out" || true)
if [ "$status" -ne 0 ] || ! grep -q ' corp: [1-9][0-9]*/' <<<"$inited"; then
  echo "$(basename "$target") read no input of the corpus named \"seeds\" in $work (status $status):"
  echo "$out"
  exit 1
fi
echo "$(basename "$target"): $inited"
