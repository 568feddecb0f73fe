#!/usr/bin/env bash
# run-summary.sh --work DIR --src DIR --player DIR [options]: the summary of
# one ./run.sh chain, read from what the chain left in its work folder.
#
#   --work DIR        the chain's work folder: chain.log (everything the
#                     programs printed), transcript (the update server's),
#                     rel/ (the release), shots/, screenshot.log, stalled
#                     (its line: the wait that ran out)
#   --src DIR         the release's source (what the player's folder should hold)
#   --player DIR      the player's folder
#   --mode MODE       window (the driver used the client's window) or headless
#   --account NAME    --room ID    what the client was asked to do
#   --platform-server ADDRESS|none  where the platform server listened, or
#                     none when none was started (--without-platform-server):
#                     a client's failure then says so after its cause
#   --bars yes|no|none  whether the patcher window's bars were drawn (none: no
#                     screen was watched)
#   --screenshot TOOL the screenshot program, which probes the driver's shots
#   --stall SECONDS   the stall window run.sh used (for its message when the
#                     stalled file does not say)
#   --ended TEXT      how the chain ended when not cleanly (given once per
#                     fault run.sh saw: a timeout, the launcher's status)
#
# Prints each step of the chain in its order and whether it was seen; the
# files of the player's folder are compared with the release's only for the
# steps that should have made them (the patcher's update for the install, the
# game's update for games/<id>/), their differences listed in
# WORK/differences.log and counted here. A failed run ends with two lines:
# "failed step: ..." (the first step not seen) and "cause: ..." (in the words
# of the log line that tells why, with the file it came from). Exit status 0
# for a clean run, 1 otherwise.
set -uo pipefail
work= src= player= mode=window account= room= bars=none screenshot= stall=15 platform=
ended=()
while [ $# -gt 0 ]; do
  case "$1" in
    --work) work=$2 ;;
    --src) src=$2 ;;
    --player) player=$2 ;;
    --mode) mode=$2 ;;
    --account) account=$2 ;;
    --room) room=$2 ;;
    --platform-server) platform=$2 ;;
    --bars) bars=$2 ;;
    --screenshot) screenshot=$2 ;;
    --stall) stall=$2 ;;
    --ended) ended+=("$2") ;;
    *)
      echo "run-summary.sh: unknown option $1" >&2
      exit 2
      ;;
  esac
  shift 2 || { echo "run-summary.sh: $1 needs a value" >&2; exit 2; }
done
if [ -z "$work" ] || [ -z "$src" ] || [ -z "$player" ]; then
  echo "run-summary.sh: --work, --src and --player are needed" >&2
  exit 2
fi
log=$work/chain.log
transcript=$work/transcript
shots=$work/shots
status=0
failed= cause=

# The chain's output as text. The programs print in the terminal's character
# set (UTF-8 here); a line that is no UTF-8 is taken as GBK, as the data are
# and as a GBK terminal or an older program prints. Line by line, so that
# one such line leaves the others as they are. (iconv leaves out what is no
# GBK; its status then says so, which is no fault.)
as_text() {
  if iconv -f UTF-8 -t UTF-8 "$1" >/dev/null 2>&1; then
    cat "$1"
    return
  fi
  local line
  while IFS= read -r line || [ -n "$line" ]; do
    if iconv -f UTF-8 -t UTF-8 <<<"$line" >/dev/null 2>&1; then
      printf '%s\n' "$line"
    else
      iconv -c -f GBK -t UTF-8 <<<"$line" 2>/dev/null || true
    fi
  done <"$1"
}
text=$(as_text "$log" 2>/dev/null; true)
has() { grep -q -- "$1" <<<"$text"; }
has_line() { grep -qxF -- "$1" <<<"$text"; }
first_match() { grep -m 1 -- "$1" <<<"$text" || true; }

# A missing file reads as nothing: the summary goes on to its last line.
version() { sed -n "s/^$2 = \"\\(.*\\)\";/\\1/p" "$1" 2>/dev/null || true; }
count() { grep -c -e "$1" "$2" 2>/dev/null || true; }

# The first failed step and its cause; later failures keep the first.
fail_step() {
  status=1
  if [ -z "$failed" ]; then
    failed=$1
    cause=${2:-}
  fi
}

# Why the patcher's side stopped, in its own words: its error line (and the
# box it showed), else the launcher's.
patcher_cause() {
  local line box
  # Its connection's failure first: a patcher that cannot reach its server
  # also says what else it could not do. ("Can not get parameter" is a
  # missing optional setting, not a failure.)
  line=$(first_match '^TUsPatcher: Can not connect ')
  [ -n "$line" ] || line=$(first_match '^TUsPatcher: .*\([Ff]ail\|[Ee]rror\|[Rr]efused\)')
  box=$(first_match '^[A-Za-z]*!: ')
  if [ -n "$line" ]; then
    line=${line% .}
    echo "${line#TUsPatcher: } (chain.log: \"$line\")${box:+; the patcher showed \"$box\"}"
  elif [ -n "$box" ]; then
    echo "the patcher showed \"$box\" (chain.log)"
  fi
}

# Why the client stopped, in its words: a failed login's code, its box, its
# driver's reason (with the log's reason for a client without its window), or
# a network line of its connection; then, when no platform server was
# started, that none was.
client_cause() {
  local why
  why=$(client_words)
  if [ "$platform" = none ]; then
    echo "${why:+$why; }no platform server was started (./run.sh --without-platform-server), so none answered"
  else
    echo "$why"
  fi
}
client_words() {
  local code why line
  code=$(sed -n 's/^OnLoginFailed \([0-9]*\)$/\1/p' <<<"$text" | head -n 1)
  if [ -n "$code" ]; then
    case "$code" in
      1) why="unknown account" ;;
      2) why="wrong password" ;;
      3) why="account locked" ;;
      4) why="client version too old" ;;
      6) why="the login server closed the connection" ;;
      7) why="no account" ;;
      8) why="no password" ;;
      9) why="no answer within 20 seconds" ;;
      *) why="code $code" ;;
    esac
    echo "login failed: $why (chain.log: \"OnLoginFailed $code\")"
    return
  fi
  line=$(first_match '^message box ')
  if [ -n "$line" ]; then
    echo "the client showed \"${line#message box }\" (chain.log)"
    return
  fi
  line=$(first_match '^drive stopped: ')
  if [ -n "$line" ]; then
    why=$(headless_reason)
    echo "the client's driver stopped: ${line#drive stopped: } (chain.log)${why:+; $why}"
  fi
}
# Why the client ran without its window, in its own log's words (the
# player's lobby/log: a display it could not open, say); the newest log last.
headless_reason() {
  local f line found= name=
  [ -n "$player" ] || return 0
  while IFS= read -r f; do
    line=$(LC_ALL=C grep -a -m 1 '^WinMain: .*: running headless\.' "$f" 2>/dev/null) || continue
    found=${line%$'\r'} name=${f#"$player"/}
  done < <(ls -tr "$player"/lobby/log/*.log 2>/dev/null)
  [ -n "$found" ] || return 0
  line=${found#WinMain: }
  echo "the client ran without its window: ${line%: running headless.*} ($name: \"$found\")"
}

# The release's files and the player's: compared for the files of the steps
# that ran; each difference to differences.log.
: >"$work/differences.log"
compare() {
  local what=$1 f rel n=0 bad=0
  shift
  while IFS= read -r f; do
    rel=${f#"$src"/}
    n=$((n + 1))
    if ! cmp -s "$f" "$player/$rel"; then
      bad=$((bad + 1))
      echo "differs: $rel" >>"$work/differences.log"
    fi
  done < <(find "$src" -type f "$@" | LC_ALL=C sort)
  echo "$what: $((n - bad)) of $n with the release's bytes$([ $bad -eq 0 ] || echo ", $bad differing (listed in $work/differences.log)")"
  [ $bad -eq 0 ]
}

echo
echo "== Summary"
echo "the chain's logs: $work (chain.log: what the programs printed)"
case "$platform" in
  none) echo "platform server: none started (--without-platform-server)" ;;
  ?*) echo "platform server: $platform" ;;
esac
connections=$(count ' connected$' "$transcript")
first=$(count '^c1 recv 1003 Repair.exe$' "$transcript")
selfupdate=no
if [ "${first:-0}" -ge 1 ] && cmp -s "$player/Updater.bin" "$src/Repair.exe"; then selfupdate=yes; fi
echo "patcher reached the update server: $([ "${connections:-0}" -ge 1 ] && echo "yes ($connections connections)" || echo no)"
echo "self-update through the launcher: $selfupdate"
[ "$selfupdate" = yes ] || fail_step "self-update through the launcher" "$(patcher_cause)"
# The install's files are the patcher's update's to make: compared once it
# reached the server. The game's files are the game update's.
if [ "${connections:-0}" -ge 1 ]; then
  compare "release files in the player's folder" ! -path "$src/games/*" ||
    fail_step "release files installed" "$(grep -c '' "$work/differences.log") file(s) differ from the release"
else
  echo "release files in the player's folder: not compared (the patcher never reached the update server)"
fi
echo "version.log DataVersion:       $(version "$player/version.log" DataVersion) (release: $(version "$work/rel/version.log" DataVersion))"

# The driver's shot of a screen, its pixel at the logged point compared with
# the window's background: "yes (...)" when it differs, else "no (why)".
shot_line() {
  sed -n "s/^drive shot $1 \(.*\) \(-\{0,1\}[0-9]\{1,5\}\) \(-\{0,1\}[0-9]\{1,5\}\) \([0-9A-Fa-f]\{6\}\)\$/\1 \2 \3 \4/p" \
    <<<"$text" | tail -n 1
}
shot_check() {
  local line path x y back pixel
  line=$(shot_line "$1")
  if [ -z "$line" ]; then
    echo "no (no shot $1 logged)"
    return
  fi
  back=${line##* } line=${line% *}
  y=${line##* } line=${line% *}
  x=${line##* } path=${line% *}
  back=$(printf '%s' "$back" | tr a-f A-F)
  if ! [ "$(dirname -- "$path")" -ef "$shots" ]; then
    echo "no ($path does not lie in $shots)"
  elif ! pixel=$("$screenshot" --probe "$path" "$x" "$y" 2>&1); then
    echo "no ($pixel)"
  elif [ "$pixel" = "$back" ]; then
    echo "no ($path: the pixel at $x,$y is the background, $back)"
  else
    echo "yes ($path: the pixel at $x,$y is $pixel, the background $back)"
  fi
}
# step WHAT [--shot NAME] LINE...: every line printed (a line starting with ^
# is a pattern), and the named shot drawn at its point.
step() {
  local what=$1 seen=yes detail=
  shift
  if [ "${1:-}" = --shot ]; then
    detail=$(shot_check "$2")
    [ "${detail%% *}" = yes ] || seen=no
    detail=" ${detail#* }"
    shift 2
  fi
  for line in "$@"; do
    case "$line" in
      ^*) has "$line" || seen=no ;;
      *) has_line "$line" || seen=no ;;
    esac
  done
  echo "client: $what: $seen$detail"
  [ "$seen" = yes ] || fail_step "client: $what" "$(client_cause)"
}
if [ "$mode" = window ]; then
  echo "client's standard input: at its end from the start; the driver types into the login panel"
  step "login panel used" --shot login "drive typed account" "drive clicked Login Button"
fi
step "logged in as $account" OnLoginSuccess
step "lobby reached" OnMainPlayerUpdate
if [ "$mode" = window ]; then
  step "lobby drawn" --shot lobby "^lobby player Alice " "lobby room button $room"
  step "game 1001 updated (asked for by the lobby's button Room $room)" "drive clicked Room $room" \
    "OnDownloadUpdate 1001 100"
else
  step "game 1001 updated" "OnDownloadUpdate 1001 100"
fi
# The game's files and versions, once its update was asked for.
if has '^OnDownloadUpdate 1001 '; then
  compare "game 1001's files in the player's folder" -path "$src/games/*" ||
    fail_step "game 1001 updated" "$(grep -c '' "$work/differences.log") file(s) differ from the release"
  gamever=$(version "$player/games/1001/version.log" DataVersion)
  echo "game 1001 version: $gamever (gameversion.log: $(version "$player/gameversion.log" 'games\/1001'))"
  [ -n "$gamever" ] && [ "$gamever" = "$(version "$player/gameversion.log" 'games\/1001')" ] ||
    fail_step "game 1001 updated" "its version.log does not hold the version gameversion.log records"
else
  echo "game 1001's files in the player's folder: not compared (its update was never asked for)"
fi
step "room $room entered" "room Initialize" "room OnPlayerEnter"
[ "$mode" = headless ] || step "room drawn" --shot room
echo "room script's lines:"
grep '^room ' <<<"$text" | sort | uniq -c | sed 's/^/  /' || echo "  (none)"
if [ "$bars" != none ]; then
  echo "screenshot: $work/screenshot.png"
  echo "patcher window's bars drawn in it: $bars"
  sed 's/^/  /' "$work/screenshot.log" 2>/dev/null
  if [ "$bars" != yes ]; then
    why=$(patcher_cause)
    fail_step "patcher window's bars drawn" \
      "${why:-no frame before the client started showed both bars in their own colours ($work/screenshot.log)}"
  fi
fi
if [ -f "$work/stalled" ]; then
  # run.sh writes the wait that ran out; an empty file is the plain window.
  waited=$(head -n 1 "$work/stalled" 2>/dev/null)
  waited=${waited:-"nothing happened for $stall s"}
  fail_step "the end of the chain" "$waited, so the chain was ended"
  cause=${cause:-"$waited, so the chain was ended"}
  echo "the chain stalled: $waited, so it was ended"
fi
for why in "${ended[@]}"; do
  fail_step "the end of the chain" "$why"
  echo "$why"
done
if [ "$status" -eq 0 ]; then
  echo "The chain ran cleanly."
else
  echo "failed step: ${failed:-the end of the chain}"
  echo "cause: ${cause:-no log line tells why; see $log}"
fi
exit "$status"
