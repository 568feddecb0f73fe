#!/bin/bash
# Runs ./run.sh's three failures on purpose, with the client's window and
# --headless, on the test preset's programs (RUN_PRESET=test: no release
# build), and checks that each ends with a non-zero status and a summary
# whose last two lines name the failed step and its cause, with no file
# difference listed, and prints how long each took (the sanitized programs
# make the whole chain slower than a release run: making the release and the
# first update take most of it):
#   --wrong-password           "login failed: wrong password" (with the
#                              window, after the login panel was used)
#   --without-update-server    the self-update through the launcher: the
#                              patcher cannot connect to the update server
#   --without-platform-server  the client's login: no answer, and that no
#                              platform server was started
# A developer's check (CI runs ./test.sh, not run.sh). Prints one line per
# case and exits non-zero when one fails; the last run stays in build/test/chain.
set -uo pipefail
cd "$(dirname "$0")/.."
cmake --build --preset test -j "${JOBS:-3}" --target install_folder updater_config launcher patcher_program \
  standinclient updateserver makerelease makeconfig screenshot client_program platformserver >/dev/null || exit 1
bad=0
# check "OPTION..." EXPECTED...: every expected text in the run's output.
check() {
  local options=$1 start end status out seen=yes
  shift
  out=$(mktemp)
  start=$(date +%s)
  # shellcheck disable=SC2086 # the options are words
  RUN_PRESET=test RUN_STALL_SECONDS=${RUN_STALL_SECONDS:-40} ./run.sh $options >"$out" 2>&1
  status=$?
  end=$(date +%s)
  for expected in "$@"; do grep -qF -- "$expected" "$out" || seen=no; done
  # The summary ends with the failed step and its cause; no file difference
  # is listed in it (they go to differences.log).
  if [ "$status" -ne 0 ] && [ "$seen" = yes ] && tail -n 2 "$out" | head -n 1 | grep -q '^failed step: ' &&
    tail -n 1 "$out" | grep -q '^cause: ' && ! grep -q 'differs:' "$out"; then
    echo "ok   $options: status $status after $((end - start)) s; $(tail -n 2 "$out" | paste -sd ';')"
  else
    echo "FAIL $options: status $status after $((end - start)) s, expected \"$*\"; its output:"
    sed 's/^/    /' "$out"
    bad=1
  fi
  rm -f "$out"
}
for mode in "" --headless; do
  panel=()
  [ -n "$mode" ] || panel=("client: login panel used: yes")
  check "${mode:+$mode }--wrong-password" "cause: login failed: wrong password" "${panel[@]}"
  check "${mode:+$mode }--without-update-server" "failed step: self-update through the launcher" \
    "cause: Can not connect to update server 127.0.0.1:"
  check "${mode:+$mode }--without-platform-server" "failed step: client: logged in as alice" \
    "cause: login failed: no answer within 20 seconds" \
    "no platform server was started (./run.sh --without-platform-server), so none answered" \
    "platform server: none started (--without-platform-server)"
done
exit "$bad"
