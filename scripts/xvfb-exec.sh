#!/usr/bin/env bash
# xvfb-exec.sh COMMAND [ARGS...]: runs COMMAND under a virtual X server of its
# own. The server picks a free display number itself (-displayfd), so suites
# started side by side never race for one as `xvfb-run -a` can (two runs then
# take the same number: one is skipped, or its client meets the other's server).
# Prints "Xvfb failed to start" (the test suites count that as skipped) when no
# server comes up. Local connections only, none over TCP.
set -u
screen=${DV_XVFB_SCREEN:-1024x768x24}
dir=$(mktemp -d "${TMPDIR:-/tmp}/dv-xvfb.XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
server=$!
# shellcheck disable=SC2317 # called by the trap
cleanup() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
# The number is written once the server accepts clients; bounded at 20 s.
for _ in $(seq 400); do
  [ -s "$dir/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
display=$(tr -dc '0-9' <"$dir/display")
if [ -z "$display" ]; then
  echo "Xvfb failed to start" >&2
  sed 's/^/  /' "$dir/xvfb.log" >&2
  exit 1
fi
DISPLAY=":$display" "$@"
