#!/usr/bin/env bash
# check-layers-test.sh [TREE]
# Shows that check-layers.sh catches what it is for: on a scratch copy of the
# tree's sources, each case adds one include to one file (or one link to one
# CMakeLists.txt) and the check must fail naming that file and line (or pass,
# for the cases that respect the layers).
set -euo pipefail
tree=$(cd "${1:-$(dirname "$0")/..}" && pwd)
check=$tree/scripts/check-layers.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/dv_layers_XXXXXX")
trap 'rm -rf "$work"' EXIT
for d in platform imaging dovan middleware engine client patcher launcher testkit tests bench fuzz tools; do
  if [ -d "$tree/$d" ]; then
    cp -r "$tree/$d" "$work/"
  fi
done
rm -rf "$work"/*/corpus "$work"/fuzz/*/corpus

if ! out=$("$check" "$work"); then
  echo "the copy of the tree fails the check before any change:"
  echo "$out"
  exit 1
fi

# The first source of a folder, or of its first subfolder that has one (the
# client's tests sit in a folder per room; the cases name folders, not files
# that may move). Globs in this shell: a find pipeline per case cost seconds.
first() {
  local f LC_COLLATE=C
  for f in "$work/$1"/$2 "$work/$1"/*/$2; do
    if [ -f "$f" ]; then
      echo "${f#"$work"/}"
      return
    fi
  done
}

# A folder's CMakeLists.txt, when the folder has one.
listfile() {
  if [ -f "$work/$1/CMakeLists.txt" ]; then
    echo "$1/CMakeLists.txt"
  fi
}

# The cases are gathered first and then checked in two runs (every wrong
# include at once, then every allowed one): each wrong include is appended as
# its own line, so the check must name that very file and line.
fails=()
passes=()
# expect FAIL|PASS FILE INCLUDE WHY
expect() {
  local want=$1 file=$2 include=$3 why=$4
  if [ -z "$file" ]; then
    echo "SKIP  $why (no such folder in this tree)"
    return
  fi
  if [ "$want" = FAIL ]; then
    fails+=("$file"$'\t'"$include"$'\t'"$why")
  else
    passes+=("$file"$'\t'"$include"$'\t'"$why")
  fi
}

# Appends each case's include to its file; the file:line of each in CASE_AT.
apply() {
  local entry file include
  CASE_AT=()
  for entry in "$@"; do
    IFS=$'\t' read -r file include _ <<<"$entry"
    keep "$file"
    printf '%s\n' "$include" >>"$work/$file"
    CASE_AT+=("$file:$(wc -l <"$work/$file")")
  done
}

# Each changed file's first form, kept by apply and put back by restore: a
# copy of the whole tree each time cost more than the checks.
pristine=$(mktemp -d "${TMPDIR:-/tmp}/dv_layers_XXXXXX")
trap 'rm -rf "$work" "$pristine"' EXIT
keep() {
  local file=$1
  if [ ! -e "$pristine/$file" ]; then
    mkdir -p "$pristine/${file%/*}"
    cp -p "$work/$file" "$pristine/$file"
  fi
}
restore() {
  (cd "$pristine" && find . -type f -print0) | while IFS= read -r -d '' file; do
    cp -p "$pristine/$file" "$work/$file"
  done
  rm -rf "$pristine"
  mkdir "$pristine"
}

expect FAIL "$(first dovan/Utility 'TUtString.cpp')" '#include "Main/TMnMain.h"' "Utility reaches Main"
expect FAIL "$(first dovan/Utility '*.h')" '#include "Distributed/TDsSerializableFactory.h"' \
  "Utility reaches Distributed"
expect FAIL "dovan/Utility/TUtAssert.cpp" '#include "Utility/TUtLog.h"' "the assertion floor reaches the log"
expect FAIL "$(first dovan/Maths '*.h')" '#include "Network/TNwPacket.h"' "Maths reaches Network"
expect FAIL "$(first dovan/Network '*.cpp')" '#include "Main/TMnMain.h"' "Network reaches Main"
expect FAIL "$(first platform '*.cpp')" '#include "Utility/TUtString.h"' "platform reaches the core library"
expect FAIL "$(first engine/basic '*.h')" '#include "Utility/TUtString.h"' "the engine reaches the core library"
expect FAIL "$(first patcher/utility '*.cpp')" '#include "basic/NxString.h"' "the patcher side reaches the engine"
expect FAIL "$(first dovan/Distributed '*.cpp')" '#include "Messages/VSvSystemMsg.h"' "dovan reaches the middleware"
expect FAIL "$(first middleware/Messages '*.cpp')" '#include "features/CppSQLite3.h"' "the middleware reaches the client"
expect FAIL "$(first middleware/World '*.cpp')" '#include "basic/NxString.h"' "the middleware reaches the engine"
expect FAIL "$(first patcher/update '*.cpp')" '#include "Systems/VSvSystem.h"' "the patcher side reaches the middleware"
up=../.. # spelled apart, so that a search for such includes finds none here
expect FAIL "$(first bench/dovan '*.cpp')" "#include \"$up/tests/dovan/MsgTestSupport.h\"" \
  "a benchmark includes a test's file"
expect FAIL "$(first tests/patcher '*.cpp')" '#include "../dovan/MsgTestSupport.h"' \
  "one test program includes another's file"
expect FAIL "$(first imaging '*.cpp')" '#include "basic/NxString.h"' "the image decoder reaches the engine"
expect FAIL "$(first imaging '*.h')" '#include "Utility/TUtString.h"' "the image decoder reaches the core library"
expect FAIL "$(first platform '*.cpp')" '#include "imaging/Image.h"' "platform reaches the image decoder"
expect FAIL "$(first patcher/utility '*.cpp')" '#include "imaging/Image.h"' "the patcher's family reaches the image decoder"
expect FAIL "$(first tests/client '*.cpp')" '#include "testkit/engine/GraphicsFakes.h"' \
  "a test program outside the engine uses the engine's test doubles"
expect FAIL "$(first testkit '*.cpp')" '#include "testkit/engine/GraphicsFakes.h"' \
  "testkit reaches its engine part"
expect PASS "$(first bench/engine '*.cpp')" '#include "testkit/engine/GraphicsFakes.h"' \
  "an engine benchmark uses the engine's test doubles"
expect PASS "$(first engine/basic '*.cpp')" '#include "imaging/Image.h"' "the engine uses the image decoder"
expect PASS "$(first patcher/gui '*.cpp')" '#include "imaging/Image.h"' "the patcher's GUI uses the image decoder"
expect PASS "$(first imaging '*.cpp')" '#include "platform/FileSystem.h"' "the image decoder uses platform"
expect FAIL "$(first launcher/bootstrap '*.cpp')" '#include "app/PellorDlg.h"' \
  "the launcher reaches the patcher application"
expect FAIL "$(first patcher/update '*.cpp')" '#include "app/PellorDlg.h"' "the update client reaches the application"
expect FAIL "$(first patcher/utility '*.cpp')" '#include "update/TUsListFile.h"' "the patcher's core reaches the update client"
expect FAIL "$(listfile launcher)" 'target_link_libraries(launcher_core PRIVATE patcher_app)' \
  "the launcher links the patcher application"
expect FAIL "$(listfile patcher)" 'target_link_libraries(patcher_update PUBLIC patcher_app)' \
  "the update client links the application above it"
expect FAIL "$(listfile patcher)" 'target_link_libraries(patcher_update PRIVATE dovan)' \
  "the patcher side links the client's core library"
expect FAIL "$(listfile engine)" 'target_link_libraries(engine PRIVATE dovan)' "the engine links the core library"
expect FAIL "$(listfile dovan)" 'target_link_libraries(dovan PUBLIC middleware)' "dovan links the middleware"
expect FAIL "$(listfile platform)" 'dv_add_library(platform_extra DIRS . DEPS engine)' "a platform library on the engine"
expect FAIL "$(first client/features 'Ct*System.cpp')" '#include "stages/CtStage.h"' "a feature system includes a stage"
expect FAIL "$(first client/features '*.h')" '#include "program/ClientProgram.h"' "a feature includes the program"
expect FAIL "$(first client/script '*.cpp')" '#include "tables/TableCenter.h"' "the script host reaches the tables"
expect FAIL "$(first client/tables '*.cpp')" '#include "base/ClientUI.h"' "the tables reach the base"
expect FAIL "$(first client/base '*.h')" '#include "player/Player.h"' "the base reaches the player model"
expect FAIL "$(first client/player '*.cpp')" '#include "features/CtItemSystem.h"' "the player model reaches a feature"
expect FAIL "$(first client/stages '*.cpp')" '#include "lobbyui/CtDebugPanel.h"' "a stage reaches the lobby UI"
expect FAIL "$(first client/lobbyui '*.cpp')" '#include "program/ClientProgram.h"' "the lobby UI reaches the program"
expect FAIL "$(first client/lobbyui '*PanelHost.cpp')" 'CtUserDB* LayerCaseUserDB() { return gClient->GetUserDB(); }' \
  "a lobby UI panel host reads the global client"
expect FAIL "$(first client/lobbyui '*.h')" 'inline bool LayerCaseClient() { return Nx::gClient != nullptr; }' \
  "a lobby UI header reads the global client"
expect FAIL "$(first client/lobbyui '*.cpp')" 'static void* LayerCaseStage(void* p) { return dynamic_cast<CtRegionStage*>(p); }' \
  "a lobby UI file casts to the region stage"
expect FAIL "$(first client/features 'Ct*System.cpp')" 'static void* LayerCaseStage(void* p) { return dynamic_cast<const CtStage &>(p); }' \
  "a feature system casts to a stage"
expect PASS "$(first client/lobbyui '*.cpp')" '// gClient is what the stages hold; a dynamic_cast<CtStage*> is theirs' \
  "a lobby UI comment names the global client"
expect PASS "$(first client/stages '*.cpp')" 'static void* LayerCaseClient() { return gClient; }' \
  "a stage reads the global client"
expect PASS "$(first client/stages '*.cpp')" '#include "features/CtItemSystem.h"' "a stage uses a feature system"
expect PASS "$(first client/features '*.cpp')" '#include "player/Player.h"' "a feature uses the player model"
expect PASS "$(first client/program '*.cpp')" '#include "lobbyui/CtDebugPanel.h"' "the program uses the lobby UI"
expect FAIL "$(first engine/font '*.cpp')" '#include "gl/NxGLContextState.h"' "a font reads the OpenGL state"
expect FAIL "$(first engine/render '*.h')" '#include "gl/NxGlApi.h"' "the render interfaces reach OpenGL"
expect FAIL "$(first client/script '*.cpp')" '#include "gl/NxGlApi.h"' "a client script library calls OpenGL"
expect PASS "$(first engine/window '*.cpp')" '#include "gl/NxGlApi.h"' "the window uses OpenGL"
expect PASS "$(first client/program '*.cpp')" '#include "gl/NxGLGraphics.h"' "the client's program makes the GL graphics"
expect PASS "$(first tests/client '*.cpp')" '#include "gl/NxGlRecorder.h"' "a client test records OpenGL"
expect PASS "$(first dovan/Distributed '*.cpp')" '#include "Network/TNwPacket.h"' "Distributed uses Network"
expect PASS "$(first dovan/Network '*.cpp')" '#include "Distributed/TDsMsg.h"' "Network uses Distributed"
expect PASS "$(first middleware/Systems '*.cpp')" '#include "Main/TMnApp.h"' "the middleware uses Main"
expect PASS "$(first client/features '*.cpp')" '#include "World/VSvWorld.h"' "the client uses the middleware"
expect PASS "$(first dovan/Main '*.cpp')" '#include "Maths/TMhAngle.h"' "Main uses Maths"
expect PASS "$(first patcher/skin '*.cpp')" '#include "app/PellorDlg.h"' "the skin uses the application"
expect PASS "$(first launcher/bootstrap '*.cpp')" '#include "Utility/TUtConfig.h"' "the launcher uses the patcher's core"
expect PASS "$(listfile patcher)" 'target_link_libraries(patcher_skin PRIVATE patcher_update)' \
  "the skin links the update client"
expect PASS "$(listfile middleware)" 'target_link_libraries(middleware PUBLIC dovan)' "the middleware links dovan"

failures=0
if [ ${#fails[@]} -ne 0 ]; then
  apply "${fails[@]}"
  rc=0
  out=$("$check" "$work") || rc=$?
  # The first line the check gave for each file:line, looked up in this shell
  # (a grep per case cost more than the check).
  declare -A first_at=()
  while IFS= read -r report; do
    if [[ $report =~ ^([^:]+:[0-9]+): ]] && [ -z "${first_at[${BASH_REMATCH[1]}]:-}" ]; then
      first_at[${BASH_REMATCH[1]}]=$report
    fi
  done <<<"$out"
  for i in "${!fails[@]}"; do
    IFS=$'\t' read -r file include why <<<"${fails[$i]}"
    at=${CASE_AT[$i]}
    if [ $rc -ne 0 ] && [ -n "${first_at[$at]:-}" ]; then
      echo "ok    $why: ${first_at[$at]}"
    else
      echo "WRONG $why: expected FAIL for $include at $at (exit $rc)"
      failures=$((failures + 1))
    fi
  done
  if [ $failures -ne 0 ]; then
    echo "$out" | sed 's/^/      /'
  fi
  restore
fi
if [ ${#passes[@]} -ne 0 ]; then
  apply "${passes[@]}"
  rc=0
  out=$("$check" "$work") || rc=$?
  for entry in "${passes[@]}"; do
    IFS=$'\t' read -r file include why <<<"$entry"
    if [ $rc -eq 0 ]; then
      echo "ok    $why: passes"
    else
      echo "WRONG $why: expected PASS for $include in $file (exit $rc)"
      failures=$((failures + 1))
    fi
  done
  if [ $rc -ne 0 ]; then
    echo "$out" | sed 's/^/      /'
  fi
fi

if [ $failures -ne 0 ]; then
  echo "$failures case(s) wrong"
  exit 1
fi
echo "every wrong include and link is caught"
