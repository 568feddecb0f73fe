#!/bin/bash
# Runs ./run.sh's three failures on purpose, on the test preset's programs
# (RUN_PRESET=test: no release build), and checks that each ends with a
# non-zero status and a summary naming the failed step, and prints how long
# each took (the sanitized programs make the whole chain slower than a
# release run: making the release and the first update take most of it):
#   --wrong-password           "login failed: wrong password"
#   --without-update-server    the self-update through the launcher
#   --without-platform-server  the client's login
# A developer's check (CI runs ./test.sh, not run.sh). Prints one line per
# case and exits non-zero when one fails; the runs stay in build/test/chain*.
set -uo pipefail
# The test preset's programs check leaks; the libraries below the window system keep blocks.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/xvfb.lsan.supp}
cd "$(dirname "$0")/.."
cmake --build --preset test -j "${JOBS:-3}" --target install_folder updater_config launcher patcher_program \
  standinclient updateserver makerelease makeconfig screenshot client_program platformserver >/dev/null || exit 1
bad=0
check() {
  local option=$1 expected=$2 start end status out
  out=$(mktemp)
  start=$(date +%s)
  RUN_PRESET=test RUN_STALL_SECONDS=${RUN_STALL_SECONDS:-40} ./run.sh "$option" >"$out" 2>&1
  status=$?
  end=$(date +%s)
  if [ "$status" -ne 0 ] && grep -qF -- "$expected" "$out" &&
    grep -q '^failed step: ' "$out"; then
    echo "ok   $option: status $status after $((end - start)) s; $(grep '^failed step: ' "$out")"
  else
    echo "FAIL $option: status $status after $((end - start)) s, expected \"$expected\"; its output:"
    sed 's/^/    /' "$out"
    bad=1
  fi
  rm -f "$out"
}
check --wrong-password "login failed: wrong password"
check --without-update-server "failed step: self-update through the launcher"
check --without-platform-server "failed step: client: logged in as alice"
exit "$bad"
