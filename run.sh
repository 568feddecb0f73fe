#!/usr/bin/env bash
# The main job: the whole update chain on this machine. Builds the optimised
# programs, assembles build/release/install/, makes a release of it (its patcher
# with a marker appended, so that the run passes through the patcher's
# self-update), prepares a player folder holding only the bootstrap set, starts
# the local update server on 127.0.0.1 and the launcher in the player folder:
# launcher -> patcher -> new patcher through the launcher -> client. The client
# logs in at the local platform server (tools/platformserver, started here with
# a sample scenario: one account and the room of game 1001), reaches the lobby,
# has the patcher bring game 1001 up to date through the shared records and
# enters the room, whose sample script prints its hooks' lines. The client is
# headless: it reads the account, the password and the room from standard
# input, which this script closes once the room is entered (the client is
# ended after a bounded wait when the room keeps it open). Prints a summary of
# the steps seen; without a display the chain runs under xvfb-run, whose screen
# is saved as a PNG in which the patcher window's bars must be drawn.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

if [ "${1:-}" != "--chain" ]; then
  bash scripts/install-deps.sh
  JOBS=${JOBS:-$(nproc)}
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$JOBS" --target install_folder updater_config launcher patcher_program \
    standinclient updateserver makerelease makeconfig screenshot client_program platformserver
  if [ -z "${DISPLAY:-}" ]; then
    work=$root/build/release/chain
    rm -rf "$work" && mkdir -p "$work/screen"
    exec xvfb-run -a -s "-screen 0 1024x768x24 -fbdir $work/screen" "$0" --chain
  fi
  exec "$0" --chain
fi

bin=$root/build/release
install=$bin/install
work=$bin/chain
mkdir -p "$work"
rm -rf "$work/src" "$work/rel" "$work/player" "$work"/transcript "$work"/port "$work"/server.log \
  "$work/platformlog" "$work"/platform.* "$work/client.in"

# A port of 127.0.0.1 that nothing listens on.
port=
for _ in $(seq 100); do
  p=$((20000 + RANDOM % 40000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then port=$p; break; fi
done
[ -n "$port" ] || { echo "no free port found" >&2; exit 1; }

# The local platform server: alice (password "secret") plays Alice; Ann is
# the room's other player; room 1001 (game 1001) admits her.
account=alice password=secret room=1001
cat >"$work/platform.cfg" <<SCENARIO
MASTERLOGINPORT = 0;
SERVERMANAGERPORT = 0;
SERVERMANAGERID = 3;
GAMEBASEID = 9;
COMMUNITYID = 4;
LOGINEXCHANGE = 1;
ACCOUNTS = $account, 1001, "$password", 1;
GAMEBASES = 3, 0;
REGIONS = 6, $room, "Doudizhu", "scene/lobby.cs";
PLAYERS = 5, 1001, "Alice", 12, 1, 3, 0, 500, 70, $room,
          7, 0, "Ann", 3, 2, 0, 0, 10, 0, $room;
ROOMSTATES = $room, 1;
ENTERRESULTS = $room, 0;
SCENARIO
# Its standard input is a pipe this script holds open (its end would end the
# server); it is ended by SIGTERM. No other program gets the pipe's end.
mkfifo "$work/platform.in"
exec 8<>"$work/platform.in"
"$bin/tools/platformserver/platformserver" --scenario "$work/platform.cfg" --install "$install" \
  --log "$work/platformlog" <"$work/platform.in" >"$work/platform.out" 2>"$work/platform.err" 8>&- &
platform=$!
trap 'kill "$platform" 2>/dev/null || true' EXIT
loginport=
for _ in $(seq 500); do
  loginport=$(sed -n 's/^READY master-login=\([0-9]*\) .*/\1/p' "$work/platform.out")
  [ -n "$loginport" ] && break
  sleep 0.02
done
[ -n "$loginport" ] || { echo "the platform server did not start:" >&2; cat "$work/platform.err" >&2; exit 1; }

# The release's source: the install folder with the lobby client in place of
# the stand-in, its configuration made for both servers' ports, a game file,
# and the patcher with the marker.
src=$work/src
cp -a "$install" "$src"
mkdir -p "$src/lobby/config" "$src/games/1001"
printf '[Section]\nSpnumber=0\n' >"$src/lobby/config/client.ini"
printf 'MasterLoginServerConnectAddress = 127.0.0.1;\nMasterLoginServerConnectPort = %s;\n' "$loginport" \
  >"$src/lobby/config/client.cfg"
rm -f "$src/lobby/standin.cfg"
printf 'The rules of game 1001.\n' >"$src/games/1001/rules.txt"
cp "$bin/client/program/client.exe" "$src/lobby/client.exe"
cp "$src/lobby/client.exe" "$src/client.exe"
sed "s/^UpdateServerPort = .*/UpdateServerPort = $port;/" tools/makeconfig/Updater.cfg >"$work/Updater.cfg"
"$bin/tools/makeconfig/makeconfig" "$src" "$work/Updater.cfg" "$src/config/Updater.bcc"
printf '\nrelease %s\n' "$(date -u +%Y%m%dT%H%M%SZ)" >>"$src/Repair.exe"
(cd "$work" && "$bin/tools/makerelease/makerelease" src rel >"$work/makerelease.log")

# The player's folder: the bootstrap set, the patcher as it was before the release.
player=$work/player
for f in Launcher.exe config/Updater.bcc config/keys.cfg lobby/config/client.ini; do
  mkdir -p "$(dirname "$player/$f")"
  cp -p "$src/$f" "$player/$f"
done
cp -p "$install/Repair.exe" "$player/Repair.exe"

# Programs whose current folder lies in the player's folder (killed when the
# chain outlasts its limit).
chain_processes() {
  local p c
  for p in /proc/[0-9]*; do
    c=$(readlink "$p/cwd" 2>/dev/null) || continue
    case "$c" in "$player" | "$player"/*) echo "${p#/proc/}" ;; esac
  done
}

"$bin/tools/updateserver/updateserver" --release "$work/rel" --port "$port" --install "$src" \
  --port-file "$work/port" --transcript "$work/transcript" >"$work/server.log" 2>&1 8>&- &
server=$!
trap 'kill "$server" "$platform" 2>/dev/null || true' EXIT
for _ in $(seq 500); do [ -s "$work/port" ] && break; sleep 0.02; done
[ -s "$work/port" ] || { echo "the update server did not start:" >&2; cat "$work/server.log" >&2; exit 1; }

# Under Xvfb the screen is watched for the patcher window while the chain runs:
# the window is centred on the 1024 x 768 screen with the skin's size, and its
# bars lie where the sample configuration's "Def" keys place them.
watcher=
if [ -f "$work/screen/Xvfb_screen0" ]; then
  key() { sed -n "s/^$1 = \([0-9]*\);/\1/p" tools/makeconfig/Updater.cfg; }
  left=$(((1024 - $(key DefBackground_Src_W)) / 2)) top=$(((768 - $(key DefBackground_Src_H)) / 2))
  areas=()
  for panel in DefSubProgressBarPanel_ DefProgressBarPanel_; do
    areas+=("$((left + $(key "${panel}X")))" "$((top + $(key "${panel}Y")))" "$(key "${panel}W")" "$(key "${panel}H")")
  done
  "$bin/tools/screenshot/screenshot" "$work/screen/Xvfb_screen0" "$work/screenshot.png" --watch "${areas[@]}" \
    >"$work/screenshot.log" 2>&1 8>&- &
  watcher=$!
  trap 'kill "$server" "$platform" "$watcher" 2>/dev/null || true' EXIT
fi

export DV_IPC_NAMESPACE="dvrun$$_"
export ALSOFT_DRIVERS=null
echo "Starting the launcher in $player (update server on 127.0.0.1:$port, platform server on 127.0.0.1:$loginport)"
# The client's standard input: the account, the password and the room, held
# open until the room's script has heard the user's player enter (at most 90
# s); its end asks the client to close. The room keeps the window open (its
# "OnExit" only prints), so the client is ended 5 s later.
mkfifo "$work/client.in"
(
  printf '%s\n%s\n%s\n' "$account" "$password" "$room"
  for _ in $(seq 900); do
    grep -q '^room OnPlayerEnter$' "$work/chain.log" 2>/dev/null && break
    sleep 0.1
  done
) >"$work/client.in" 8>&- &
feeder=$!
# The client runs in the player's lobby folder (compared without a process per
# entry: the machine may be busy).
(
  while kill -0 "$feeder" 2>/dev/null; do sleep 0.2; done
  sleep 5
  for p in /proc/[0-9]*; do
    if [ "$p/cwd" -ef "$player/lobby" ]; then kill -TERM "${p#/proc/}" 2>/dev/null || true; fi
  done
) 8>&- &
ender=$!
# Every program of the chain inherits the launcher's standard output and error
# and starts the next one before it ends, so the chain has ended when the last
# of them has closed the pipe: cat then meets its end.
status=0
set +e
(cd "$player" && exec ./Launcher.exe) <"$work/client.in" 8>&- 2>&1 | timeout 150 cat >"$work/chain.log"
ends=("${PIPESTATUS[@]}")
set -e
kill "$feeder" "$ender" 2>/dev/null || true
if [ "${ends[1]}" -ne 0 ]; then
  echo "the chain did not end within two and a half minutes" >&2
  for p in $(chain_processes); do kill -KILL "$p" 2>/dev/null || true; done
  status=1
fi
if [ "${ends[0]}" -ne 0 ]; then
  echo "the launcher ended with status ${ends[0]}" >&2
  status=1
fi
kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
kill -TERM "$platform" 2>/dev/null || true
wait "$platform" 2>/dev/null || true
exec 8>&-
# The watcher saves the last frame whose bars were drawn (else the last frame).
bars=none
if [ -n "$watcher" ]; then
  kill -TERM "$watcher" 2>/dev/null || true
  if wait "$watcher"; then bars=yes; else bars=no; fi
fi

# Summary.
installed=0 wrong=0
while IFS= read -r f; do
  rel=${f#"$src"/}
  if cmp -s "$f" "$player/$rel"; then installed=$((installed + 1)); else wrong=$((wrong + 1)); echo "  differs: $rel"; fi
done < <(find "$src" -type f)
version() { sed -n "s/^$2 = \"\\(.*\\)\";/\\1/p" "$1" 2>/dev/null; }
first=$(grep -c '^c1 recv 1003 Repair.exe$' "$work/transcript" || true)
selfupdate=no
if [ "$first" -ge 1 ] && cmp -s "$player/Updater.bin" "$src/Repair.exe"; then selfupdate=yes; fi
echo
echo "== Summary"
echo "release files in the player's folder with the release's bytes: $installed (differing: $wrong)"
echo "self-update through the launcher: $selfupdate (connections: $(grep -c ' connected$' "$work/transcript"))"
echo "version.log DataVersion:       $(version "$player/version.log" DataVersion) (release: $(version "$work/rel/version.log" DataVersion))"
echo "gameversion.log games/1001:    $(version "$player/gameversion.log" 'games\/1001')"
echo "games/1001/version.log:        $(version "$player/games/1001/version.log" DataVersion)"
# The client's steps, as its scripts printed them.
step() {
  local what=$1
  shift
  local seen=yes
  for line in "$@"; do grep -qxF -- "$line" "$work/chain.log" || seen=no; done
  echo "client: $what: $seen"
  [ "$seen" = yes ] || status=1
}
step "logged in as $account" OnLoginSuccess
step "lobby reached" OnMainPlayerUpdate
step "game 1001 updated" "OnDownloadUpdate 1001 100"
step "room $room entered" "room Initialize" "room OnPlayerEnter"
echo "room script's lines:"
grep '^room ' "$work/chain.log" | sort | uniq -c | sed 's/^/  /' || echo "  (none)"
if [ "$bars" != none ]; then
  echo "screenshot: $work/screenshot.png"
  echo "patcher window's bars drawn in it: $bars"
  sed 's/^/  /' "$work/screenshot.log"
  [ "$bars" = yes ] || status=1
fi
# The game's installed version is the one the release expects.
gamever=$(version "$player/games/1001/version.log" DataVersion)
[ -n "$gamever" ] && [ "$gamever" = "$(version "$player/gameversion.log" 'games\/1001')" ] || status=1
[ "$wrong" -eq 0 ] && [ "$selfupdate" = yes ] || status=1
if [ "$status" -eq 0 ]; then echo "The chain ran cleanly."; else echo "The chain failed; see $work." >&2; fi
exit "$status"
