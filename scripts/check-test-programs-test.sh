#!/usr/bin/env bash
# check-test-programs-test.sh [TREE]
# Shows that check-test-programs.sh catches what it is for: on a scratch copy
# of the tree's CMakeLists.txt files and tests/, each case takes one
# dependency away or adds one use of a program to one test source, and the
# check must fail naming that program (and the file and line of the use), or
# pass for the cases that keep their dependency.
set -euo pipefail
tree=$(cd "${1:-$(dirname "$0")/..}" && pwd)
check=$tree/scripts/check-test-programs.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/dv_testprograms_XXXXXX")
trap 'rm -rf "$work"' EXIT
copy() {
  local f
  while IFS= read -r f; do
    mkdir -p "$(dirname "$work/$f")"
    cp "$tree/$f" "$work/$f"
  done < <(cd "$tree" && find . -path ./build -prune -o -name CMakeLists.txt -print | sed 's|^\./||')
  rm -rf "$work/tests"
  cp -r "$tree/tests" "$work/tests"
}
copy
if ! out=$("$check" "$work" 2>&1); then
  echo "the copy of the tree fails the check before any change:"
  echo "$out"
  exit 1
fi

# The first source of a test folder, or of its first subfolder that has one
# (the cases name folders, not files that may move).
first() {
  local f LC_COLLATE=C
  for f in "$work/tests/$1"/*.cpp "$work/tests/$1"/*/*.cpp; do
    if [ -f "$f" ]; then
      echo "${f#"$work"/}"
      return
    fi
  done
}

failures=0
wrong() {
  echo "WRONG $*"
  failures=$((failures + 1))
}
# Each case: what it shows, its change, and the text the check must print
# (for an added line, its file:line comes first). A change that finds nothing
# to change is itself wrong: the case would show nothing.
whys=() expected=()
# add WHY FOLDER LINE TEXT: LINE appended to the folder's first source.
add() {
  local why=$1 file
  file=$(first "$2")
  if [ -z "$file" ]; then
    wrong "$why: no source in tests/$2"
    return
  fi
  printf '%s\n' "$3" >>"$work/$file"
  whys+=("$why")
  expected+=("$file:$(wc -l <"$work/$file"): $4")
}
# drop WHY PROGRAM TARGET TEXT: TARGET taken out of PROGRAM's dependencies.
drop() {
  local why=$1 list=$work/tests/CMakeLists.txt before
  before=$(cat "$list")
  sed -i -E "/^ *(dv_test_uses|add_dependencies)\\($2 /s/ $3\\b//" "$list"
  if [ "$before" = "$(cat "$list")" ]; then
    wrong "$why: no dependency of $2 on $3 in tests/CMakeLists.txt"
    return
  fi
  whys+=("$why")
  expected+=("$4")
}

drop "a program started through its macro without the dependency" test_dovan linkpeer \
  "test_dovan starts linkpeer (DV_LINKPEER_PATH, defined at tests/CMakeLists.txt:"
drop "the install folder read without the dependency" test_client install_folder \
  "test_client reads the install folder (DV_INSTALL_DIR) but does not depend on install_folder"
add "a program named by its place in the build" platform 'const char* const kPeerPlace = "/../tools/linkpeer/linkpeer";' \
  "test_platform starts tools/linkpeer/linkpeer (linkpeer) but does not depend on it"
add "a program named by its output name's place" imaging 'const char* const kClientPlace = "build/test/client/program/client.exe";' \
  "test_imaging starts client/program/client.exe (client_program) but does not depend on it"
add "a macro defined for no program" middleware 'const char* const kErview = DV_ERVIEW_PATH;' \
  "test_middleware uses DV_ERVIEW_PATH, which tests/CMakeLists.txt does not define for it"
add "a macro defined only for another program" platformserver 'const char* const kShot = DV_SCREENSHOT_PATH;' \
  "test_platformserver uses DV_SCREENSHOT_PATH, which tests/CMakeLists.txt does not define for it"
add "the install folder read by a program that does not assemble it" launcher 'const char* const kInstall = DV_INSTALL_DIR;' \
  "test_launcher reads the install folder (DV_INSTALL_DIR) but does not depend on install_folder"

rc=0
out=$("$check" "$work" 2>&1) || rc=$?
for i in "${!whys[@]}"; do
  if [ $rc -ne 0 ] && grep -qF -- "${expected[$i]}" <<<"$out"; then
    echo "ok    ${whys[$i]}: ${expected[$i]}"
  else
    wrong "${whys[$i]}: expected \"${expected[$i]}\" (exit $rc)"
  fi
done
if [ $failures -ne 0 ]; then
  echo "$out" | sed 's/^/      /'
fi

# Uses that keep their dependency pass: a program named by its place where
# the test program depends on it, the install read through a target that
# assembles it (updater_config), a macro defined for the program.
copy
passes=(
  "client:const char* const kClientPlace = \"build/test/client/program/client.exe\";:a named program the test depends on"
  "patcher:const char* const kInstall = DV_INSTALL_DIR;:the install read through the configuration it depends on"
  "screenshot:const char* const kShot = DV_SCREENSHOT_PATH;:a macro defined for the program"
)
for entry in "${passes[@]}"; do
  IFS=: read -r folder line why <<<"$entry"
  printf '%s\n' "$line" >>"$work/$(first "$folder")"
done
rc=0
out=$("$check" "$work" 2>&1) || rc=$?
for entry in "${passes[@]}"; do
  IFS=: read -r folder line why <<<"$entry"
  [ $rc -eq 0 ] && echo "ok    $why: passes" || wrong "$why: expected to pass (exit $rc)"
done
[ $rc -eq 0 ] || sed 's/^/      /' <<<"$out"

[ $failures -eq 0 ] || { echo "$failures case(s) wrong"; exit 1; }
echo "every test that starts what its build does not make is caught"
