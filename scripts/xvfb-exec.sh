#!/usr/bin/env bash
# xvfb-exec.sh COMMAND [ARGS...]: runs COMMAND under a virtual X server of its
# own. The server picks a free display number itself (-displayfd), so suites
# started side by side never race for one as `xvfb-run -a` can (two runs then
# take the same number: one is skipped, or its client meets the other's server).
# Local connections only, none over TCP. The server never resets: by default
# it resets when its last client leaves and drops a client that connects in
# that moment, as the next program of a chain does when the one before it
# ends just then.
#
# DV_XVFB_SCREEN sets the screen (1024x768x24); DV_XVFB_FBDIR names a folder
# for the screen's memory as a file (Xvfb_screen0), for a reader of its pixels.
#
# Whoever runs this asked for the X server: when it cannot start (not installed,
# or it exits or stays silent), that is a failure with its reason, never a skip.
# Under CI (CI set and not "false" or "0") a test that skips under the server
# fails the run as well, so no rendering test passes without having run.
set -u
screen=${DV_XVFB_SCREEN:-1024x768x24}

fail() {
  echo "Xvfb failed to start: $1" >&2
  exit 1
}

command -v Xvfb >/dev/null || fail "Xvfb is not installed (Debian package xvfb; scripts/install-deps.sh)"
dir=$(mktemp -d "${TMPDIR:-/tmp}/dv-xvfb.XXXXXX") || fail "no scratch folder under ${TMPDIR:-/tmp}"
options=(-displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset)
[ -z "${DV_XVFB_FBDIR:-}" ] || options+=(-fbdir "$DV_XVFB_FBDIR")
Xvfb "${options[@]}" 3>"$dir/display" 2>"$dir/xvfb.log" &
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
  if kill -0 "$server" 2>/dev/null; then
    reason="no display number within 20 s"
  else
    reason="the server exited"
  fi
  echo "Xvfb failed to start: $reason; its log:" >&2
  sed 's/^/  /' "$dir/xvfb.log" >&2
  exit 1
fi

case ${CI:-} in
  "" | false | 0)
    DISPLAY=":$display" "$@"
    exit $? ;;
esac
DISPLAY=":$display" "$@" 2>&1 | tee "$dir/output"
status=${PIPESTATUS[0]}
if grep -q '^\[  SKIPPED \]' "$dir/output"; then
  echo "under CI no test may skip under the X server; skipped:" >&2
  # Each skipped test with the reason it gave (the lines since its start).
  awk '/^\[ RUN/ { text = ""; next }
       /^\[  SKIPPED \] .*\(/ { printf "  %s\n%s", $0, text; next }
       { text = text "    " $0 "\n" }' "$dir/output" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
