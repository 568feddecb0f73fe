#!/usr/bin/env bash
# xvfb-exec-test.sh [TREE]
# Shows that xvfb-exec.sh never lets a suite pass without its X server: a
# missing Xvfb and a server that does not start fail with their reasons, and
# under CI a test that skips under the server fails the run; the CI entry point
# (.ci/run) sets CI itself. Its server outlives its clients unchanged, and
# keeps its screen in a file when asked to.
set -uo pipefail
tree=$(cd "${1:-$(dirname "$0")/..}" && pwd)
exec_x=$tree/scripts/xvfb-exec.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/dv_xvfb_test_XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# expect STATUS TEXT WHY COMMAND...: the exit status (0 or "fail") and a text of the output.
expect() {
  local want=$1 text=$2 why=$3 rc=0
  shift 3
  out=$("$@" 2>&1) || rc=$?
  if { [ "$want" = 0 ] && [ $rc -ne 0 ]; } || { [ "$want" = fail ] && [ $rc -eq 0 ]; } ||
    ! grep -qF -- "$text" <<<"$out"; then
    echo "WRONG $why: exit $rc, output:"
    echo "$out" | sed 's/^/      /'
    failures=$((failures + 1))
  else
    echo "ok    $why"
  fi
}

# A stand-in suite: one test runs, one skips, as GoogleTest prints them.
cat >"$work/suite" <<'SUITE'
#!/bin/sh
echo "[ RUN      ] Window.Opens"
echo "display $DISPLAY"
echo "[       OK ] Window.Opens (1 ms)"
echo "[ RUN      ] Font.Draws"
echo "font.cpp:9: Skipped"
echo "no such font"
echo "[  SKIPPED ] Font.Draws (0 ms)"
SUITE
chmod +x "$work/suite"
mkdir "$work/nox"

expect fail "Xvfb is not installed" "a missing Xvfb fails" env PATH="$work/nox" /bin/bash "$exec_x" "$work/suite"
expect fail "Invalid screen configuration" "a server that exits fails with its log" \
  env DV_XVFB_SCREEN=bogus CI= bash "$exec_x" "$work/suite"
expect fail "no such font" "under CI a skip under the server fails with its reason" \
  env CI=true bash "$exec_x" "$work/suite"
expect 0 "display :" "outside CI the suite runs on the server's display" env CI= bash "$exec_x" "$work/suite"
expect fail "" "the suite's own failure is the run's" env CI=true bash "$exec_x" /bin/false

# One program of a chain leaves, the next connects: a server that resets when
# its last client leaves has forgotten the first one's property by then (or
# drops the second while it resets). xprop comes with Debian's x11-utils.
cat >"$work/chain" <<'SUITE'
#!/bin/sh
xprop -root -f DV_MARK 8s -set DV_MARK kept || exit 1
xprop -root DV_MARK
SUITE
chmod +x "$work/chain"
expect 0 'DV_MARK(STRING) = "kept"' "the server does not reset when its last client leaves" \
  env CI= bash "$exec_x" "$work/chain"
expect 0 "screen file" "DV_XVFB_FBDIR holds the screen's file" env CI= DV_XVFB_FBDIR="$work" \
  bash "$exec_x" sh -c '[ -s "$DV_XVFB_FBDIR/Xvfb_screen0" ] && echo "screen file"'

# The CI entry point turns the gate on by itself: its test.sh here only says
# what CI it was given.
mkdir -p "$work/tree/.ci"
cp "$tree/.ci/run" "$work/tree/.ci/run"
printf '#!/bin/sh\necho "CI=${CI:-unset}"\n' >"$work/tree/test.sh"
chmod +x "$work/tree/test.sh"
expect 0 "CI=true" "the CI entry point runs the tests with the gate on" env -u CI bash "$work/tree/.ci/run"
expect 0 "CI=true" "a caller's CI=false does not turn it off" env CI=false bash "$work/tree/.ci/run"

if [ $failures -ne 0 ]; then
  echo "$failures case(s) wrong"
  exit 1
fi
echo "no suite passes without its X server"
