#!/usr/bin/env bash
# check-format.sh [TREE]
# Every C++ source the repository tracks must be laid out as .clang-format says
# (clang-format 14). Lists the files that are not and fails; exits 77 (skipped)
# when the tree is not a git checkout or clang-format-14 is missing.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

if ! command -v clang-format-14 >/dev/null; then
  echo "clang-format-14 is not installed: formatting not checked"
  exit 77
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "not a git checkout: formatting not checked"
  exit 77
fi

report=$(git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format-14 --dry-run -Werror 2>&1) || true
files=$(echo "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*\[-Wclang-format-violations\]$/\1/p' |
  LC_ALL=C sort -u)
if [ -n "$files" ]; then
  echo "These files differ from .clang-format (run clang-format-14 -i on them):"
  echo "$files" | sed 's/^/  /'
  exit 1
fi
echo "formatting: every tracked C++ source matches .clang-format"
