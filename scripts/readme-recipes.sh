#!/bin/bash
# Runs every recipe of README.md (the blocks marked "<!-- recipe: NAME -->")
# as written, in a fresh clone of this tree's committed state, and checks what
# each prints:
#   one test program  configures, builds test_dovan and runs its tests: ends with 0
#   one suite         builds test_launcher and runs its window tests (the
#                     update chain under Xvfb) and one of them by hand: ends with 0
#   server            configures and builds, then starts the platform server,
#                     which must print its READY line (it runs until the end)
#   login             exactly the lines of "login output", and 0
#   room              the lines of "room output" in their order; timeout's 124
#   window            the driver's lines and its three shots, timeout's 124; the
#                     README's probe of the room's shot gives a drawn pixel
# A developer's check, run by hand (it builds, so CI does not run it; CI's
# ReadmeRecipe tests run the recipes in the configured tree). The recipes'
# "-j4" becomes "-j$JOBS" (3 by default) so that it shares a busy machine.
# The server recipe listens on the sample's fixed port, 9100, which must be
# free. Prints one line per recipe and exits non-zero when one fails; the
# clone is removed unless KEEP=1.
set -uo pipefail
tree=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-3}
if (exec 3<>/dev/tcp/127.0.0.1/9100) 2>/dev/null; then
  echo "port 9100 of 127.0.0.1 is taken: the server recipe needs it" >&2
  exit 2
fi
clone=$(mktemp -d "${TMPDIR:-/tmp}/fresh-recipes-XXXXXX")
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  exec 8>&- 2>/dev/null || true
  if [ "${KEEP:-0}" = 1 ]; then echo "the clone stays in $clone"; else rm -rf "$clone"; fi
}
trap cleanup EXIT
git clone -q "$tree" "$clone" || exit 1
cd "$clone" || exit 1
echo "fresh clone of $(git rev-parse --short HEAD) in $clone"
# The recipes' scratch copies (mktemp) go with the clone.
export TMPDIR=$clone/tmp
mkdir -p "$TMPDIR"

# The lines of the fenced block after "<!-- recipe: NAME -->", -j4 as -j$jobs.
block() {
  awk -v marker="<!-- recipe: $1 -->" '
    $0 == marker { found = 1; next }
    found == 1 && /^```/ { found = 2; next }
    found == 2 && /^```/ { exit }
    found == 2 { print }' README.md | sed "s/ -j4 / -j$jobs /"
}
bad=0
ok() { echo "ok   $1"; }
fail() {
  echo "FAIL $1; its output:"
  sed 's/^/    /' "$2" | tail -n 40
  bad=1
}
# run NAME: the recipe through bash -e from the clone's root; output in $out.
run() {
  local text
  text=$(block "$1")
  if [ -z "$text" ]; then
    echo "FAIL $1: no such recipe in README.md"
    bad=1
    return 99
  fi
  out=$clone/recipe-$1.out
  bash -e -c "$text" >"$out" 2>&1 </dev/null
}
took() { echo "$(($(date +%s) - $1)) s"; }

start=$(date +%s)
run "one test program"
status=$?
if [ $status -eq 0 ]; then ok "one test program: status 0 after $(took "$start")"; else fail "one test program: status $status" "$out"; fi

start=$(date +%s)
run "one suite"
status=$?
if [ $status -eq 0 ]; then ok "one suite: status 0 after $(took "$start")"; else fail "one suite: status $status" "$out"; fi

# The server block: every line but the last builds; the last starts the server,
# whose input this script holds open until the end.
start=$(date +%s)
text=$(block server)
out=$clone/recipe-server.out
if bash -e -c "$(sed '$d' <<<"$text")" >"$out" 2>&1 </dev/null; then
  mkfifo "$clone/server.in"
  exec 8<>"$clone/server.in"
  # There before the server starts: the wait below reads it at once.
  : >"$clone/server.out"
  bash -c "exec $(tail -n 1 <<<"$text")" <"$clone/server.in" >"$clone/server.out" 2>&1 8>&- &
  server=$!
  for _ in $(seq 600); do
    grep -q '^READY master-login=9100 ' "$clone/server.out" && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  if grep -q '^READY master-login=9100 ' "$clone/server.out"; then
    ok "server: built after $(took "$start"), $(grep '^READY ' "$clone/server.out")"
  else
    fail "server: no READY line" "$clone/server.out"
  fi
else
  fail "server: its build lines failed" "$out"
fi

run login
status=$?
if [ $status -eq 0 ] && [ "$(cat "$out")" = "$(block 'login output')" ]; then
  ok "login: status 0 and exactly the quoted lines"
else
  fail "login: status $status (expected 0 and exactly the quoted lines)" "$out"
fi

run room
status=$?
missing=
next=0
mapfile -t expected < <(block 'room output')
while IFS= read -r line; do
  if [ $next -lt ${#expected[@]} ] && [ "$line" = "${expected[$next]}" ]; then next=$((next + 1)); fi
done <"$out"
[ $next -eq ${#expected[@]} ] || missing=${expected[$next]}
if [ $status -eq 124 ] && [ -z "$missing" ]; then
  ok "room: status 124 (timeout) and the quoted lines in their order"
else
  fail "room: status $status (expected 124), ${missing:+missing \"$missing\"}" "$out"
fi

run window
status=$?
why=
for line in "drive typed account" "drive clicked Login Button" "drive clicked Room 1001"; do
  grep -qxF "$line" "$out" || why="no \"$line\""
done
# The README's probe, on the room's shot at the point the driver logged.
probe=$(grep -o 'build/test/tools/screenshot/screenshot --probe "$drive/room.png" X Y' README.md | head -n 1)
shot=$(sed -n 's/^drive shot room \(.*\) \([0-9]*\) \([0-9]*\) \([0-9A-Fa-f]\{6\}\)$/\1 \2 \3 \4/p' "$out" | tail -n 1)
for name in login lobby; do
  grep -q "^drive shot $name " "$out" || why="no shot $name logged"
done
if [ -z "$probe" ]; then
  why="README.md shows no probe of the room's shot"
elif [ -z "$shot" ]; then
  why="no shot room logged"
else
  read -r path x y back <<<"$shot"
  for name in login lobby room; do
    [ -s "$(dirname "$path")/$name.png" ] || why="no $name.png beside $path"
  done
  command=${probe/\"\$drive\/room.png\" X Y/\"$path\" $x $y}
  pixel=$(bash -c "$command" 2>&1) || why="the probe failed: $pixel"
  if [ -z "$why" ] && [ "$pixel" = "$(tr a-f A-F <<<"$back")" ]; then
    why="the room's pixel at $x,$y is the background, $back"
  fi
fi
if [ $status -eq 124 ] && [ -z "$why" ]; then
  ok "window: status 124 (timeout), the driver's lines and shots; the probe gives $pixel at $x,$y (background $back)"
else
  fail "window: status $status (expected 124)${why:+, $why}" "$out"
fi

exec 8>&-
if [ -n "$server" ]; then
  wait "$server"
  status=$?
  server=
  if [ $status -eq 0 ]; then ok "server: ended with 0 at the end of its input"; else fail "server: ended with $status" "$clone/server.out"; fi
fi
exit "$bad"
