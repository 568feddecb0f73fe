#!/usr/bin/env bash
# check-layers-test.sh [TREE]
# Shows that check-layers.sh catches what it is for: on a scratch copy of the
# tree's sources, each case adds one include to one file and the check must
# fail naming that file (or pass, for the cases that respect the layers).
set -euo pipefail
tree=$(cd "${1:-$(dirname "$0")/..}" && pwd)
check=$tree/scripts/check-layers.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/dv_layers_XXXXXX")
trap 'rm -rf "$work"' EXIT
for d in platform dovan middleware engine client patcher launcher testkit tests bench fuzz tools; do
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

# The first source of a folder (the cases name folders, not files that may move).
first() {
  find "$work/$1" -maxdepth 1 -name "$2" -type f | LC_ALL=C sort | head -1 | sed "s|^$work/||"
}

failures=0
# expect FAIL|PASS FILE INCLUDE WHY
expect() {
  local want=$1 file=$2 include=$3 why=$4 out rc=0
  if [ -z "$file" ]; then
    echo "SKIP  $why (no such folder in this tree)"
    return
  fi
  cp "$work/$file" "$work/$file.orig"
  printf '%s\n' "$include" >>"$work/$file"
  out=$("$check" "$work") || rc=$?
  mv "$work/$file.orig" "$work/$file"
  if [ "$want" = FAIL ] && [ $rc -ne 0 ] && grep -q "^$file:" <<<"$out"; then
    echo "ok    $why: $(grep "^$file:" <<<"$out" | head -1)"
  elif [ "$want" = PASS ] && [ $rc -eq 0 ]; then
    echo "ok    $why: passes"
  else
    echo "WRONG $why: expected $want for $include in $file (exit $rc)"
    echo "$out" | sed 's/^/      /'
    failures=$((failures + 1))
  fi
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
expect PASS "$(first dovan/Distributed '*.cpp')" '#include "Network/TNwPacket.h"' "Distributed uses Network"
expect PASS "$(first dovan/Network '*.cpp')" '#include "Distributed/TDsMsg.h"' "Network uses Distributed"
expect PASS "$(first middleware/Systems '*.cpp')" '#include "Main/TMnApp.h"' "the middleware uses Main"
expect PASS "$(first client/features '*.cpp')" '#include "World/VSvWorld.h"' "the client uses the middleware"
expect PASS "$(first dovan/Main '*.cpp')" '#include "Maths/TMhAngle.h"' "Main uses Maths"

if [ $failures -ne 0 ]; then
  echo "$failures case(s) wrong"
  exit 1
fi
echo "every wrong include is caught"
