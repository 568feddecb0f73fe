#!/usr/bin/env bash
# run-summary-test.sh [TREE]
# run-summary.sh over canned chains: work folders laid out as ./run.sh leaves
# them (the programs' output in chain.log, the update server's transcript,
# the release's source and the player's folder), written here for each way a
# chain ends. Each case checks the summary's exit status, its last two lines
# (the failed step and its cause, or the clean verdict), and that no file
# difference is listed in it.
set -euo pipefail
tree=$(cd "${1:-$(dirname "$0")/..}" && pwd)
summary=$tree/scripts/run-summary.sh
scratch=$(mktemp -d "${TMPDIR:-/tmp}/dv_runsummary_XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# A chain's folders: the release's source with two install files and a game
# file, the player's folder as the patcher's update and the game's update
# would leave it (PLAYER: none, install, all), the transcript of the server.
# chain NAME PLAYER TRANSCRIPT: the work folder's path in WORK.
chain() {
  WORK=$scratch/$1
  mkdir -p "$WORK/src/lobby" "$WORK/src/games/1001" "$WORK/player" "$WORK/rel" "$WORK/shots"
  printf 'program\n' >"$WORK/src/Repair.exe"
  printf 'client\n' >"$WORK/src/lobby/client.exe"
  printf 'The rules of game 1001.\n' >"$WORK/src/games/1001/rules.txt"
  printf 'DataVersion = "AAAA";\n' >"$WORK/rel/version.log"
  case "$2" in
    install | all)
      cp -r "$WORK/src/." "$WORK/player/"
      rm -rf "$WORK/player/games"
      cp "$WORK/src/Repair.exe" "$WORK/player/Updater.bin"
      printf 'DataVersion = "AAAA";\n' >"$WORK/player/version.log"
      ;;
  esac
  if [ "$2" = all ]; then
    cp -r "$WORK/src/games" "$WORK/player/"
    printf 'games/1001 = "BBBB";\n' >"$WORK/player/gameversion.log"
    printf 'DataVersion = "BBBB";\n' >"$WORK/player/games/1001/version.log"
  fi
  if [ "$3" = yes ]; then
    printf 'c1 connected\nc1 recv 1003 Repair.exe\nc2 connected\n' >"$WORK/transcript"
  fi
}
# The box a patcher shows when the server does not answer, in GBK as it prints it.
busy_box=$(printf 'Error!: \xc1\xac\xbd\xd3\xca\xa7\xb0\xdc!')

failures=0
# expect NAME STATUS LAST-BUT-ONE LAST [-- OPTION...]: the summary of WORK
# (an empty LAST-BUT-ONE: the last line alone).
expect() {
  local name=$1 want=$2 step=$3 cause=$4 out rc=0 tail
  shift 4
  [ "${1:-}" != -- ] || shift
  out=$("$summary" --work "$WORK" --src "$WORK/src" --player "$WORK/player" --account alice --room 1001 "$@" 2>&1) ||
    rc=$?
  tail=$(tail -n 2 <<<"$out")
  # A clean run's verdict alone: the room's lines come before it.
  [ -n "$step" ] || tail=$(tail -n 1 <<<"$out")
  if [ "$rc" -ne "$want" ] || [ "$tail" != "${step:+$step$'\n'}$cause" ] || grep -q 'differs' <<<"$out"; then
    echo "WRONG $name: status $rc (expected $want), last lines expected:"
    printf '      %s\n' "$step" "$cause"
    echo "    its output:"
    sed 's/^/      /' <<<"$out"
    failures=$((failures + 1))
  else
    echo "ok    $name: ${tail//$'\n'/ | }"
  fi
}

chain no-update-server none no
{
  echo "$busy_box"
  echo "TUsPatcher: Protocol version 1.2"
  echo "TUsPatcher: Can not get parameter ShowRegister."
  echo "TNwTCPSocket : Connection failed."
  echo "TUsPatcher: Can not connect to update server 127.0.0.1:48531 ."
} >"$WORK/chain.log"
expect "the update server down" 1 "failed step: self-update through the launcher" \
  "cause: Can not connect to update server 127.0.0.1:48531 (chain.log: \"TUsPatcher: Can not connect to update server 127.0.0.1:48531\"); the patcher showed \"Error!: 连接失败!\"" \
  -- --mode headless

# The same box as the programs print it now, in the terminal's UTF-8, beside
# a line some other program printed in GBK: each line is read in its own set.
chain no-update-server-utf8 none no
{
  echo "Error!: 连接失败!"
  printf 'debug: \xb8\xfc\xd0\xc2\n'
  echo "TUsPatcher: Can not connect to update server 127.0.0.1:48531 ."
} >"$WORK/chain.log"
expect "the update server down, told in UTF-8" 1 "failed step: self-update through the launcher" \
  "cause: Can not connect to update server 127.0.0.1:48531 (chain.log: \"TUsPatcher: Can not connect to update server 127.0.0.1:48531\"); the patcher showed \"Error!: 连接失败!\"" \
  -- --mode headless

chain wrong-password install yes
printf 'Initialize\nOnLogining\nOnLoginFailed 2\n' >"$WORK/chain.log"
expect "a wrong password, headless" 1 "failed step: client: logged in as alice" \
  "cause: login failed: wrong password (chain.log: \"OnLoginFailed 2\")" -- --mode headless

chain wrong-password-window install yes
printf 'drive typed account\ndrive clicked Login Button\nOnLoginFailed 2\nmessage box Login: wrong password\n' \
  >"$WORK/chain.log"
printf 'drive shot login %s 10 10 000000\n' "$WORK/shots/login.png" >>"$WORK/chain.log"
printf '#!/bin/sh\necho FFFFFF\n' >"$WORK/probe" && chmod +x "$WORK/probe"
: >"$WORK/shots/login.png"
expect "a wrong password, window" 1 "failed step: client: logged in as alice" \
  "cause: login failed: wrong password (chain.log: \"OnLoginFailed 2\")" -- --mode window --screenshot "$WORK/probe"

chain no-platform-server install yes
printf 'Initialize\nOnLogining\nOnLoginFailed 9\n' >"$WORK/chain.log"
expect "the platform server down" 1 "failed step: client: logged in as alice" \
  "cause: login failed: no answer within 20 seconds (chain.log: \"OnLoginFailed 9\")" -- --mode headless \
  --platform-server 127.0.0.1:9100
# Without a platform server the cause says that none was started, after the
# login's own words, with the window as without.
for mode in headless window; do
  chain no-platform-server-$mode install yes
  printf 'Initialize\nOnLogining\nOnLoginFailed 9\n' >"$WORK/chain.log"
  if [ $mode = window ]; then
    printf 'drive typed account\ndrive clicked Login Button\ndrive shot login %s 10 10 000000\n' \
      "$WORK/shots/login.png" >>"$WORK/chain.log"
    printf '#!/bin/sh\necho FFFFFF\n' >"$WORK/probe" && chmod +x "$WORK/probe"
    : >"$WORK/shots/login.png"
  fi
  expect "no platform server started, $mode" 1 "failed step: client: logged in as alice" \
    "cause: login failed: no answer within 20 seconds (chain.log: \"OnLoginFailed 9\"); no platform server was started (./run.sh --without-platform-server), so none answered" \
    -- --mode $mode --screenshot "$WORK/probe" --platform-server none
done

# A window run whose client found no display: its driver stops at once, and
# the cause quotes the client's own reason from the player's lobby/log (the
# newest log that tells one; the lobby log may hold GBK text), or says no more
# when no log tells one.
no_display='WinMain: no display (x11 not available): running headless.'
for logged in yes no; do
  chain no-window-log-$logged install yes
  printf 'drive stopped: no window\nInitialize\n' >"$WORK/chain.log"
  mkdir -p "$WORK/player/lobby/log"
  if [ $logged = yes ]; then
    printf 'WinMain: no window: running headless.\n' >"$WORK/player/lobby/log/client121626.log"
    touch -d '1 hour ago' "$WORK/player/lobby/log/client121626.log"
    printf 'TMnMain: Config file - config/client loaded.\r\nLoadTable \xb5\xd8\xcd\xbc ok.\r\n%s\r\n' "$no_display" \
      >"$WORK/player/lobby/log/client121726.log"
    why="; the client ran without its window: no display (x11 not available) (lobby/log/client121726.log: \"$no_display\")"
  else
    printf 'ClientDriver DV_CLIENT_DRIVE: the drive needs a window.\n' >"$WORK/player/lobby/log/client121726Er0.log"
    why=
  fi
  expect "a window run without a display, reason logged: $logged" 1 "failed step: client: login panel used" \
    "cause: the client's driver stopped: no window (chain.log)$why" -- --mode window --screenshot /bin/false
done

chain client-box install yes
printf 'Initialize\nOnLoginSuccess\nmessage box Lobby: the world table cannot be read\n' >"$WORK/chain.log"
expect "a box the client showed" 1 "failed step: client: lobby reached" \
  "cause: the client showed \"Lobby: the world table cannot be read\" (chain.log)" -- --mode headless

chain install-damaged install yes
printf 'other\n' >"$WORK/player/lobby/client.exe"
printf 'OnLoginSuccess\nOnMainPlayerUpdate\nOnDownloadUpdate 1001 100\nroom Initialize\nroom OnPlayerEnter\n' \
  >"$WORK/chain.log"
cp -r "$WORK/src/games" "$WORK/player/"
printf 'games/1001 = "BBBB";\n' >"$WORK/player/gameversion.log"
printf 'DataVersion = "BBBB";\n' >"$WORK/player/games/1001/version.log"
expect "a file the update left wrong" 1 "failed step: release files installed" \
  "cause: 1 file(s) differ from the release" -- --mode headless
if [ "$(cat "$WORK/differences.log")" != "differs: lobby/client.exe" ]; then
  echo "WRONG a file the update left wrong: differences.log holds: $(cat "$WORK/differences.log")"
  failures=$((failures + 1))
fi

chain stalled all yes
printf 'OnLoginSuccess\nOnMainPlayerUpdate\nOnDownloadUpdate 1001 100\nroom Initialize\n' >"$WORK/chain.log"
touch "$WORK/stalled"
expect "a chain that stalled in the room" 1 "failed step: client: room 1001 entered" \
  "cause: nothing happened for 15 s, so the chain was ended" -- --mode headless --stall 15

# A pending login is waited for 25 s, not the 15 of the window: the summary
# tells the wait run.sh wrote, whichever ran out.
for waited in "nothing happened for 25 s" "nothing new was printed for 60 s"; do
  chain "stalled-$waited" install yes
  printf 'Initialize\nOnLogining\n' >"$WORK/chain.log"
  echo "$waited" >"$WORK/stalled"
  expect "a chain that stalled: $waited" 1 "failed step: client: logged in as alice" \
    "cause: $waited, so the chain was ended" -- --mode headless --stall 15
done

chain silent install yes
printf 'OnLoginSuccess\n' >"$WORK/chain.log"
expect "a chain that ended without a word of why" 1 "failed step: client: lobby reached" \
  "cause: no log line tells why; see $WORK/chain.log" -- --mode headless

chain clean all yes
printf 'OnLoginSuccess\nOnMainPlayerUpdate\nOnDownloadUpdate 1001 100\nroom Initialize\nroom OnPlayerEnter\n' \
  >"$WORK/chain.log"
expect "a clean chain" 0 "" "The chain ran cleanly." -- --mode headless

# A window run whose watch kept no frame with the patcher's bars (the room's
# frame, say): the clean client's steps do not save it.
chain no-bars all yes
printf 'drive typed account\ndrive clicked Login Button\nOnLoginSuccess\nOnMainPlayerUpdate\n' >"$WORK/chain.log"
printf 'lobby player Alice 1\nlobby room button 1001\ndrive clicked Room 1001\nOnDownloadUpdate 1001 100\n' \
  >>"$WORK/chain.log"
printf 'room Initialize\nroom OnPlayerEnter\n' >>"$WORK/chain.log"
for shot in login lobby room; do
  printf 'drive shot %s %s 10 10 000000\n' $shot "$WORK/shots/$shot.png" >>"$WORK/chain.log"
  : >"$WORK/shots/$shot.png"
done
printf '#!/bin/sh\necho FFFFFF\n' >"$WORK/probe" && chmod +x "$WORK/probe"
printf 'area 372,398 280x14: 3864 of 3920 pixels drawn, 0 of its own colours\n' >"$WORK/screenshot.log"
expect "a window run without the patcher's bars" 1 "failed step: patcher window's bars drawn" \
  "cause: no frame before the client started showed both bars in their own colours ($WORK/screenshot.log)" \
  -- --mode window --screenshot "$WORK/probe" --bars no
expect "a clean window run" 0 "" "The chain ran cleanly." -- --mode window --screenshot "$WORK/probe" --bars yes

chain bad-option none no
: >"$WORK/chain.log"
rc=0
"$summary" --work "$WORK" --src "$WORK/src" --player "$WORK/player" --colour red >/dev/null 2>&1 || rc=$?
if [ "$rc" -ne 2 ]; then
  echo "WRONG an unknown option: status $rc (expected 2)"
  failures=$((failures + 1))
else
  echo "ok    an unknown option: status 2"
fi

if [ $failures -ne 0 ]; then
  echo "$failures case(s) wrong"
  exit 1
fi
echo "every canned chain is summed up as expected"
