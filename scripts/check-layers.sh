#!/usr/bin/env bash
# check-layers.sh [TREE]
#
# Fails when a file includes a file of a layer above its own. From the bottom:
#   platform
#   imaging (the image file decoder) on platform alone
#   dovan: the assertion and report code (the floor), Utility, Maths, Network
#          with Distributed (the link's framing uses the messages), Sync, Main
#   middleware above dovan; the engine on platform and imaging; the client above all
#   the patcher side (patcher/, launcher/) on platform, imaging and dovan, never on
#          the client side or the engine
#   testkit (support of tests, benchmarks, fuzz targets) on platform and dovan;
#          its engine part (testkit/engine/) on the engine and testkit, for
#          the engine's tests, benchmarks and fuzz targets only
#   tests/, bench/, fuzz/, tools/: any library, testkit, and their own folder
#          only (never each other's files)
# An include is resolved as the compiler would: beside the including file,
# then under the include roots (the patcher's family first on the patcher
# side). Includes that resolve to no file of the tree (system headers) pass.
set -euo pipefail
tree=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$tree"

# The unit a tree path belongs to, in UNIT (no subshells: this runs per include).
unit_of() {
  local p=$1
  case $p in
    platform/*) UNIT=platform ;;
    imaging/*) UNIT=imaging ;;
    dovan/Utility/TUtAssert.* | dovan/Utility/TUtReport.*) UNIT=dovan-floor ;;
    dovan/Utility/*) UNIT=dovan-Utility ;;
    dovan/Maths/*) UNIT=dovan-Maths ;;
    dovan/Network/* | dovan/Distributed/*) UNIT=dovan-Network ;;
    dovan/Sync/*) UNIT=dovan-Sync ;;
    dovan/Main/*) UNIT=dovan-Main ;;
    dovan/*) UNIT=dovan-other ;;
    middleware/*) UNIT=middleware ;;
    engine/*) UNIT=engine ;;
    client/*) UNIT=client ;;
    patcher/utility/*) UNIT=patcher-family ;;
    patcher/* | launcher/*) UNIT=patcher ;;
    testkit/engine/*) UNIT=testkit-engine ;;
    testkit/*) UNIT=testkit ;;
    tests/* | bench/* | fuzz/* | tools/*)
      local rest=${p#*/}
      UNIT="${p%%/*}/${rest%%/*}" ;;
    *) UNIT=other ;;
  esac
}

# What a unit may include besides itself, in ALLOWED.
readonly CORE="platform dovan-floor dovan-Utility dovan-Maths dovan-Network dovan-Sync dovan-Main"
allowed() {
  case $1 in
    platform) ALLOWED="" ;;
    imaging) ALLOWED="platform" ;;
    dovan-floor) ALLOWED="platform" ;;
    dovan-Utility) ALLOWED="platform dovan-floor" ;;
    dovan-Maths) ALLOWED="platform dovan-floor dovan-Utility" ;;
    dovan-Network) ALLOWED="platform dovan-floor dovan-Utility dovan-Maths" ;;
    dovan-Sync) ALLOWED="platform dovan-floor dovan-Utility dovan-Maths dovan-Network" ;;
    dovan-Main) ALLOWED="platform dovan-floor dovan-Utility dovan-Maths dovan-Network dovan-Sync" ;;
    middleware) ALLOWED="$CORE" ;;
    engine) ALLOWED="platform imaging" ;;
    client) ALLOWED="$CORE imaging middleware engine" ;;
    patcher-family) ALLOWED="platform dovan-floor dovan-Utility" ;;
    patcher) ALLOWED="$CORE imaging patcher-family" ;;
    testkit) ALLOWED="$CORE" ;;
    testkit-engine) ALLOWED="platform imaging engine testkit" ;;
    tests/engine | bench/engine | fuzz/engine)
      ALLOWED="$CORE imaging middleware engine client patcher-family patcher testkit testkit-engine" ;;
    *) ALLOWED="$CORE imaging middleware engine client patcher-family patcher testkit" ;;
  esac
}

# A path with its "." and ".." parts folded, in NORMAL ("" when it leaves the tree).
normalise() {
  local IFS=/ part out=()
  for part in $1; do
    case $part in
      "" | .) ;;
      ..)
        if [ ${#out[@]} -eq 0 ]; then
          NORMAL=""
          return
        fi
        unset 'out[${#out[@]}-1]' ;;
      *) out+=("$part") ;;
    esac
  done
  NORMAL="${out[*]}"
}

# The tree file an include names, in TARGET ("" for none).
resolve() {
  local from=$1 name=$2 quoted=$3 root
  TARGET=""
  if [ "$quoted" = 1 ] && [ -f "${from%/*}/$name" ]; then
    normalise "${from%/*}/$name"
    TARGET=$NORMAL
    return
  fi
  local roots="dovan engine middleware client patcher"
  case $from in
    patcher/* | launcher/* | tests/patcher/* | tests/launcher/* | bench/patcher/* | fuzz/patcher/*)
      roots="patcher/utility/include $roots" ;;
  esac
  case $name in
    platform/* | imaging/* | testkit/*) roots=". $roots" ;;
  esac
  for root in $roots; do
    if [ -f "$root/$name" ]; then
      normalise "$root/$name"
      TARGET=$NORMAL
      return
    fi
  done
}

status=0
count=0
dirs=()
for d in platform imaging dovan middleware engine client patcher launcher testkit tests bench fuzz tools; do
  [ -d "$d" ] && dirs+=("$d")
done
files=$(find "${dirs[@]}" \( -name '*.cpp' -o -name '*.h' \) -type f | LC_ALL=C sort)
while IFS= read -r hit; do
  [ -n "$hit" ] || continue
  file=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  text=${rest#*:}
  if [[ $text =~ include[[:space:]]*\"([^\"]+)\" ]]; then
    name=${BASH_REMATCH[1]} quoted=1
  elif [[ $text =~ include[[:space:]]*\<([^\>]+)\> ]]; then
    name=${BASH_REMATCH[1]} quoted=0
  else
    continue
  fi
  resolve "$file" "$name" "$quoted"
  target=$TARGET
  [ -n "$target" ] || continue
  count=$((count + 1))
  unit_of "$file"
  from_unit=$UNIT
  unit_of "$target"
  to_unit=$UNIT
  [ "$from_unit" != "$to_unit" ] || continue
  ok=0
  allowed "$from_unit"
  for u in $ALLOWED; do
    if [ "$u" = "$to_unit" ]; then
      ok=1
      break
    fi
  done
  if [ $ok = 0 ]; then
    echo "$file:$line: $from_unit may not include $target ($to_unit)"
    status=1
  fi
done < <(
  # shellcheck disable=SC2086
  [ -z "$files" ] || grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' $files
)

if [ $status = 0 ]; then
  echo "layers: $count includes of the tree's own files, none of a layer above"
fi
exit $status
