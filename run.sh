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
# enters the room, whose sample script prints its hooks' lines.
#
# The client draws its window: its standard input is at its end from the
# start; the account and the password are typed into its login panel, and the
# room is asked for with the lobby's room button, by the client's driver,
# which a drive file in the chain's work folder switches on (DV_CLIENT_DRIVE;
# the install and the release carry none). The driver saves a shot of the
# login, lobby and room screens; each must hold a drawn pixel where the
# client logged its point. Once the room is entered and its shot saved, the
# client is ended after a bounded wait (the room keeps it open).
#
#   ./run.sh --headless   the client runs its stand-in UI (switched on in the
#                         release) and reads the account, the password and the
#                         room from standard input, which this script closes
#                         once the room is entered
#
# Prints a summary of the steps seen (scripts/run-summary.sh); without a
# display the chain runs under an X server of its own (scripts/xvfb-exec.sh),
# whose screen is saved as a PNG in which the patcher window's bars must be
# drawn.
#
# The summary always names every step and ends with its verdict: for a failed
# run, its last lines name the failed step and its cause in the words of the
# logs. Files of the player's folder that differ from the release are listed
# in build/<preset>/chain/differences.log and counted in the summary. The exit
# status is 0 only for a clean run. Its failures can be tried on purpose, in
# either mode (./run.sh --headless --wrong-password):
#   ./run.sh --wrong-password           the client logs in with a wrong password
#   ./run.sh --without-update-server    no update server answers the patcher
#   ./run.sh --without-platform-server  no platform server answers the client
# each ends within seconds with the failed step named and a non-zero status.
# JOBS sets how many compile jobs the release build runs at once (by default
# the processor count, nproc). RUN_PRESET=test runs the chain on the test
# preset's programs (built by `cmake --build --preset test`, not here), which
# scripts/run-failures.sh uses.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
preset=${RUN_PRESET:-release}

usage() {
  echo "usage: ./run.sh [--headless] [--wrong-password | --without-update-server | --without-platform-server]" >&2
  exit 2
}
if [ "${1:-}" != "--chain" ]; then
  export DV_RUN_FAULT= DV_RUN_MODE=window
  for arg in "$@"; do
    case "$arg" in
      --headless) [ "$DV_RUN_MODE" = window ] || usage; DV_RUN_MODE=headless ;;
      --wrong-password | --without-update-server | --without-platform-server)
        [ -z "$DV_RUN_FAULT" ] || usage
        case "$arg" in
          --wrong-password) DV_RUN_FAULT=wrong-password ;;
          --without-update-server) DV_RUN_FAULT=no-update-server ;;
          *) DV_RUN_FAULT=no-platform-server ;;
        esac
        ;;
      -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
      *) usage ;;
    esac
  done
  if [ "$preset" = release ]; then
    bash scripts/install-deps.sh
    JOBS=${JOBS:-$(nproc)}
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$JOBS" --target install_folder updater_config launcher patcher_program \
      standinclient updateserver makerelease makeconfig screenshot client_program platformserver
  fi
  if [ -z "${DISPLAY:-}" ]; then
    work=$root/build/$preset/chain
    rm -rf "$work" && mkdir -p "$work/screen"
    # The tests' X server (scripts/xvfb-exec.sh): it picks a free display
    # itself, and never resets. One that resets when its last client leaves
    # drops a client connecting in that moment: the client, started by the
    # patcher just before the patcher's window goes.
    exec env DV_XVFB_SCREEN=1024x768x24 DV_XVFB_FBDIR="$work/screen" bash scripts/xvfb-exec.sh "$0" --chain
  fi
  exec "$0" --chain
fi
fault=${DV_RUN_FAULT:-}
mode=${DV_RUN_MODE:-window}

bin=$root/build/$preset
install=$bin/install
work=$bin/chain
mkdir -p "$work"
rm -rf "$work/src" "$work/rel" "$work/player" "$work"/transcript "$work"/port "$work"/server.log \
  "$work/platformlog" "$work"/platform.* "$work/client.in" "$work/drive.cfg" "$work/shots" "$work/stalled"


# A free port, or nothing when none is found.
free_port() {
  local p
  for _ in $(seq 100); do
    p=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
  done
}

# The update server's port of 127.0.0.1 (nothing listens on it yet).
port=$(free_port)
[ -n "$port" ] || { echo "no free port found" >&2; exit 1; }

# The local platform server: alice (password "secret") plays Alice; Ann is
# the room's other player; room 1001 (game 1001) admits her.
account=alice password=secret room=1001
typed_password=$password
[ "$fault" != wrong-password ] || typed_password=wrong-$password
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
PLAYERS = 5, 1001, "Alice", 12, 1, 0, 0, 500, 70, $room,
          7, 0, "Ann", 3, 2, 0, 0, 10, 0, $room;
ROOMSTATES = $room, 1;
ENTERRESULTS = $room, 0;
ITEMBAGS = 1001, 0, 24;
SCENARIO
# Its standard input is a pipe this script holds open (its end would end the
# server); it is ended by SIGTERM. No other program gets the pipe's end.
mkfifo "$work/platform.in"
exec 8<>"$work/platform.in"
platform=
if [ "$fault" = no-platform-server ]; then
  loginport=$(free_port)
  [ -n "$loginport" ] || { echo "no free port found" >&2; exit 1; }
else
  # The servers run in the work folder: their network logs land beside it,
  # not in the checkout.
  (cd "$work" && exec "$bin/tools/platformserver/platformserver" --scenario "$work/platform.cfg" --install "$install" \
    --log "$work/platformlog") <"$work/platform.in" >"$work/platform.out" 2>"$work/platform.err" 8>&- &
  platform=$!
  trap 'kill $platform 2>/dev/null || true' EXIT
  loginport=
  for _ in $(seq 500); do
    loginport=$(sed -n 's/^READY master-login=\([0-9]*\) .*/\1/p' "$work/platform.out")
    [ -n "$loginport" ] && break
    sleep 0.02
  done
  [ -n "$loginport" ] || { echo "the platform server did not start:" >&2; cat "$work/platform.err" >&2; exit 1; }
fi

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
# Headless, the client runs its stand-in UI (login from standard input).
if [ "$mode" = headless ]; then
  sed -i 's/^HeadlessUI = .*/HeadlessUI = 1/' "$src/lobby/config/engine.cfg"
fi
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
# One find for all: a readlink per process takes seconds on a busy machine.
player_pattern=$(printf '%s' "$player" | sed 's/[][*?\\]/\\&/g')
chain_processes() {
  { find /proc -mindepth 2 -maxdepth 2 -name cwd \( -lname "$player_pattern" -o -lname "$player_pattern/*" \) \
    -printf '%h\n' 2>/dev/null || true; } | sed 's|^/proc/||'
}

# The client runs in the player's lobby folder (compared without a process per
# entry: the machine may be busy).
client_processes() {
  local p
  for p in /proc/[0-9]*; do
    if [ "$p/cwd" -ef "$player/lobby" ]; then echo "${p#/proc/}"; fi
  done
}

server=
if [ "$fault" != no-update-server ]; then
  (cd "$work" && exec "$bin/tools/updateserver/updateserver" --release "$work/rel" --port "$port" --install "$src" \
    --port-file "$work/port" --transcript "$work/transcript") >"$work/server.log" 2>&1 8>&- &
  server=$!
  trap 'kill $server $platform 2>/dev/null || true' EXIT
  for _ in $(seq 500); do [ -s "$work/port" ] && break; sleep 0.02; done
  [ -s "$work/port" ] || { echo "the update server did not start:" >&2; cat "$work/server.log" >&2; exit 1; }
fi

# Under Xvfb the screen is watched for the patcher window while the chain runs:
# the window is centred on the 1024 x 768 screen with the skin's size, and its
# bars lie where the sample configuration's "Def" keys place them. A frame
# counts when both bar areas are drawn in the bars' own colours (those of the
# built-in skin's bar pieces), and the watch ends when the client starts,
# the patcher's last act: the client's screens, drawn later at the same place,
# are never taken for the patcher's window.
watcher=
if [ -f "$work/screen/Xvfb_screen0" ]; then
  key() { sed -n "s/^$1 = \([0-9]*\);/\1/p" tools/makeconfig/Updater.cfg; }
  left=$(((1024 - $(key DefBackground_Src_W)) / 2)) top=$(((768 - $(key DefBackground_Src_H)) / 2))
  watch=()
  for piece in DefProgressBarBG_ DefProgressBar_Chunk_ DefProgressBar_ChunkLeft_ DefProgressBar_ChunkRight_; do
    watch+=(--colours data/skin/default.png)
    for k in X Y W H; do watch+=("$(key "${piece}Src_$k")"); done
  done
  for panel in DefSubProgressBarPanel_ DefProgressBarPanel_; do
    watch+=("$((left + $(key "${panel}X")))" "$((top + $(key "${panel}Y")))" "$(key "${panel}W")" "$(key "${panel}H")")
  done
  # Its lines and the note of the watch's end share the log: both append.
  : >"$work/screenshot.log"
  "$bin/tools/screenshot/screenshot" "$work/screen/Xvfb_screen0" "$work/screenshot.png" --watch "${watch[@]}" \
    >>"$work/screenshot.log" 2>&1 8>&- &
  watcher=$!
  trap 'kill $server $platform $watcher 2>/dev/null || true' EXIT
  (
    while kill -0 "$watcher" 2>/dev/null; do
      if [ -n "$(client_processes)" ]; then
        echo "the watch ended when the client started" >>"$work/screenshot.log"
        kill -TERM "$watcher" 2>/dev/null
        exit 0
      fi
      sleep 0.1
    done
  ) 8>&- &
fi

export DV_IPC_NAMESPACE="dvrun$$_"
export ALSOFT_DRIVERS=null
# The driver's file, beside the chain's other work files (it names the
# password: readable by this user alone, removed when the chain has ended).
# Headless, no driver runs.
unset DV_CLIENT_DRIVE
shots=$work/shots
if [ "$mode" = window ]; then
  mkdir -p "$shots"
  (
    umask 077
    printf 'account=%s\npassword=%s\nroom=%s\nshots=%s\n' "$account" "$typed_password" "$room" "$shots" \
      >"$work/drive.cfg"
  )
  export DV_CLIENT_DRIVE=$work/drive.cfg
fi
update_note="on 127.0.0.1:$port" platform_note="on 127.0.0.1:$loginport"
[ -n "$server" ] || update_note="none started (the patcher connects to 127.0.0.1:$port)"
[ -n "$platform" ] || platform_note="none started (the client logs in at 127.0.0.1:$loginport)"
echo "Starting the launcher in $player (update server $update_note, platform server $platform_note)"
# Headless, the client's standard input: the account, the password and the
# room, held open until the room's script has heard the user's player enter
# (at most 120 s), or until the client has shown a failure; its end asks the
# client to close. The room's "OnExit" goes back to the lobby, which keeps the
# client open, so the client is ended 5 s later. With the window the client's input is at
# its end from the start, and the same watch waits for the room's shot too
# (after a failure, for the login screen's shot, at most 10 s more); the
# client is then ended after a second. A chain in which nothing new happens
# and no program works for RUN_STALL_SECONDS (15), or nothing new happens for
# four times that, is ended too (a patcher showing its error, a client
# waiting for nothing): "$work/stalled" then says so, in the words of the
# wait that ran out (a pending login waits 25 s).
stall=${RUN_STALL_SECONDS:-15}
# A busy program is not stalled: on a loaded machine the client loads for
# longer than the window without a line. Quiet and idle (under 0.05 s of
# processor time a second across the chain) for the window, or quiet for
# four windows however busy, counts as stalled.
chain_ticks() {
  local p f t=0
  for p in $(chain_processes); do
    read -r f 2>/dev/null <"/proc/$p/stat" || continue
    f=${f##*) }
    set -- $f
    t=$((t + ${12} + ${13}))
  done
  echo "$t"
}
# The shot the driver logged under a name, when it lies in the shots folder:
# its path, the point to check and the window's background colour.
shot_line() {
  sed -n "s/^drive shot $1 \(.*\) \(-\{0,1\}[0-9]\{1,5\}\) \(-\{0,1\}[0-9]\{1,5\}\) \([0-9A-Fa-f]\{6\}\)\$/\1 \2 \3 \4/p" \
    "$work/chain.log" 2>/dev/null | tail -n 1 || true
}
shot_saved() {
  local line path
  line=$(shot_line "$1")
  [ -n "$line" ] || return 1
  path=${line% * * *}
  [ "$(dirname -- "$path")" -ef "$shots" ] && [ -s "$path" ]
}
# Whether the client has gone as far as the watch waits for.
chain_done() {
  if [ "$mode" = headless ]; then
    grep -q -e '^room OnPlayerEnter$' -e '^OnLoginFailed ' -e '^message box ' "$work/chain.log" 2>/dev/null
    return
  fi
  if grep -qx 'room OnPlayerEnter' "$work/chain.log" 2>/dev/null; then
    shot_saved room && return 0
  elif grep -q '^drive stopped: ' "$work/chain.log" 2>/dev/null; then
    # The driver gave up (after its shot of the failure).
    return 0
  elif grep -q -e '^OnLoginFailed ' -e '^message box ' "$work/chain.log" 2>/dev/null; then
    # A failure's screen: its shot, or 10 s.
    failed_at=${failed_at:-$SECONDS}
    shot_saved login || [ $((SECONDS - failed_at)) -ge 10 ] && return 0
  fi
  return 1
}
# With the window the client's input is at its end from the start.
client_in=/dev/null
if [ "$mode" = headless ]; then
  client_in=$work/client.in
  mkfifo "$client_in"
fi
(
  [ "$mode" = window ] || printf '%s\n%s\n%s\n' "$account" "$typed_password" "$room"
  # Counted in seconds of the clock: walking /proc takes long on a busy machine.
  begin=$SECONDS last= changed=$SECONDS busy=$SECONDS ticks=0 ticked=-1 failed_at= quiet=$stall
  while [ $((SECONDS - begin)) -lt 120 ]; do
    chain_done && break
    # Either file may not be there yet (or at all: no update server).
    now=$(cat "$work/chain.log" "$work/transcript" 2>/dev/null | wc -c || true)
    if [ "$now" != "$last" ]; then last=$now changed=$SECONDS busy=$SECONDS; fi
    if [ "$SECONDS" -ne "$ticked" ]; then
      t=$(chain_ticks)
      # Ticks are hundredths of a second: 5 a second is busy.
      [ $((t - ticks)) -lt $((5 * (SECONDS - ticked))) ] || busy=$SECONDS
      ticks=$t ticked=$SECONDS
      # A client waiting for its login's answer is not stalled until its own
      # limit (20 s) has had its say: that limit's box is the cause to tell.
      # (Looked up once a second, with the ticks: the log grows.)
      quiet=$stall
      if [ "$quiet" -lt 25 ] && grep -qx 'OnLogining' "$work/chain.log" 2>/dev/null &&
        ! grep -q -e '^OnLoginSuccess$' -e '^OnLoginFailed ' "$work/chain.log" 2>/dev/null; then
        quiet=25
      fi
    fi
    if [ $((SECONDS - busy)) -ge "$quiet" ] || [ $((SECONDS - changed)) -ge $((stall * 4)) ]; then
      if [ $((SECONDS - busy)) -ge "$quiet" ]; then
        echo "nothing happened for $quiet s" >"$work/stalled"
      else
        echo "nothing new was printed for $((stall * 4)) s" >"$work/stalled"
      fi
      for p in $(chain_processes); do kill -TERM "$p" 2>/dev/null || true; done
      break
    fi
    sleep 0.1
  done
) >"$client_in" 8>&- &
feeder=$!
# The client, once the chain's end is seen: one that outlives its SIGTERM by
# 5 s is killed.
(
  while kill -0 "$feeder" 2>/dev/null; do sleep 0.2; done
  if [ "$mode" = window ]; then sleep 1; else sleep 5; fi
  for p in $(client_processes); do kill -TERM "$p" 2>/dev/null || true; done
  for _ in $(seq 25); do
    [ -n "$(client_processes)" ] || exit 0
    sleep 0.2
  done
  for p in $(client_processes); do kill -KILL "$p" 2>/dev/null || true; done
) 8>&- &
ender=$!
# Every program of the chain inherits the launcher's standard output and error
# and starts the next one before it ends, so the chain has ended when the last
# of them has closed the pipe: cat then meets its end.
status=0
set +e
# One line per file received: the patcher's line for each piece is left out.
# sed -u passes each line on as it comes (awk may hold a pipe's input back,
# and the input's reader watches this log for the room's lines).
(cd "$player" && exec ./Launcher.exe) <"$client_in" 8>&- 2>&1 |
  timeout 150 sed -u '/^TUsPatcher: Receive file data [0-9]* bytes\.$/d' >"$work/chain.log"
ends=("${PIPESTATUS[@]}")
set -e
kill "$feeder" "$ender" 2>/dev/null || true
rm -f "$work/drive.cfg"
ended_how=()
if [ "${ends[1]}" -ne 0 ]; then
  ended_how+=(--ended "the chain did not end within two and a half minutes")
  for p in $(chain_processes); do kill -KILL "$p" 2>/dev/null || true; done
  status=1
fi
if [ "${ends[0]}" -ne 0 ]; then
  ended_how+=(--ended "the launcher ended with status ${ends[0]}")
  status=1
fi
if [ -n "$server" ]; then
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
fi
if [ -n "$platform" ]; then
  kill -TERM "$platform" 2>/dev/null || true
  wait "$platform" 2>/dev/null || true
fi
exec 8>&-
# The run's named locks: their namespace is this run's alone, and nothing of
# the chain holds them now.
rm -f "${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}/$DV_IPC_NAMESPACE"*.lock
# The watcher saves the last frame whose bars were drawn (else the last frame).
bars=none
if [ -n "$watcher" ]; then
  kill -TERM "$watcher" 2>/dev/null || true
  if wait "$watcher"; then bars=yes; else bars=no; fi
fi

# The summary (scripts/run-summary.sh): every step in its order, and for a
# failed run the failed step and its cause, from the logs.
set +e
platform_at=127.0.0.1:$loginport
[ -n "$platform" ] || platform_at=none
bash scripts/run-summary.sh --work "$work" --src "$src" --player "$player" --mode "$mode" --account "$account" \
  --room "$room" --platform-server "$platform_at" --bars "$bars" --screenshot "$bin/tools/screenshot/screenshot" \
  --stall "$stall" "${ended_how[@]}"
summary=$?
set -e
[ "$summary" -eq 0 ] || status=1
exit "$status"
