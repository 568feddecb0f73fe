#!/usr/bin/env bash
# check-layers.sh [TREE]
#
# Fails when a file includes a file of a layer above its own, or when a library
# (or program) links one above its own. From the bottom:
#   platform
#   imaging (the image file decoder) on platform alone
#   dovan: the assertion and report code (the floor), Utility, Maths, Network
#          with Distributed (the link's framing uses the messages), Sync, Main
#   middleware above dovan; the engine on platform and imaging; the client above all,
#          in rooms: script; tables; base; player and gamescene; features;
#          stages; lobbyui; program (the client folder's own files, the
#          build's, sit with script at the floor)
#   the patcher side on platform and the parts of dovan that patcher_core
#          compiles again (floor, Utility, Network), never on the client side,
#          the engine or the library dovan itself:
#            patcher/utility (patcher_core), then patcher/update, gui (also on
#            imaging) and shell; patcher/app on update; patcher/skin on gui
#            and app; the patcher program over all of them
#   launcher/ on patcher_core alone (it never reaches the patcher application)
#   testkit (support of tests, benchmarks, fuzz targets) on platform and dovan;
#          its engine part (testkit/engine/) on the engine and testkit, for
#          the engine's tests, benchmarks and fuzz targets only
#   tests/, bench/, fuzz/, tools/: any library, testkit, and their own folder
#          only (never each other's files)
#   OpenGL (engine/gl/) inside the engine and the client only from engine/gl,
#          engine/window and the client's program room (client/program)
# An include is resolved as the compiler would: beside the including file,
# then under the include roots (the patcher's family first on the patcher
# side). Includes that resolve to no file of the tree (system headers) pass.
# Links are read from the CMakeLists.txt files: each target made by
# dv_add_library, add_library or add_executable belongs to the units of its
# folders (or sources), and every library of the tree that target_link_libraries
# or DEPS names must belong to units it may include. DV_LAYERS_DEBUG=1 also
# lists the units found for each target.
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
    client/script/*) UNIT=client-script ;;
    client/tables/*) UNIT=client-tables ;;
    client/base/*) UNIT=client-base ;;
    client/player/*) UNIT=client-player ;;
    client/gamescene/*) UNIT=client-gamescene ;;
    client/features/*) UNIT=client-features ;;
    client/stages/*) UNIT=client-stages ;;
    client/lobbyui/*) UNIT=client-lobbyui ;;
    client/program/*) UNIT=client-program ;;
    client/*) UNIT=client ;;
    patcher/utility/*) UNIT=patcher-family ;;
    patcher/update/*) UNIT=patcher-update ;;
    patcher/gui/*) UNIT=patcher-gui ;;
    patcher/shell/*) UNIT=patcher-shell ;;
    patcher/app/*) UNIT=patcher-app ;;
    patcher/skin/*) UNIT=patcher-skin ;;
    patcher/*) UNIT=patcher-program ;;
    launcher/*) UNIT=launcher ;;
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
readonly PATCHER_BASE="platform dovan-floor dovan-Utility dovan-Network patcher-family"
readonly PATCHER="patcher-update patcher-gui patcher-shell patcher-app patcher-skin patcher-program"
# The client's rooms, each with what it may include: the rooms below it.
readonly CLIENT_FLOOR="$CORE imaging middleware engine client client-script"
readonly CLIENT_BELOW_BASE="$CLIENT_FLOOR client-tables"
readonly CLIENT_BELOW_PLAYER="$CLIENT_BELOW_BASE client-base"
readonly CLIENT_BELOW_FEATURES="$CLIENT_BELOW_PLAYER client-player client-gamescene"
readonly CLIENT_BELOW_STAGES="$CLIENT_BELOW_FEATURES client-features"
readonly CLIENT_BELOW_LOBBYUI="$CLIENT_BELOW_STAGES client-stages"
readonly CLIENT_BELOW_PROGRAM="$CLIENT_BELOW_LOBBYUI client-lobbyui"
readonly CLIENT_ALL="$CLIENT_BELOW_PROGRAM client-program"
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
    client | client-script | client-tables) ALLOWED="$CLIENT_FLOOR" ;;
    client-base) ALLOWED="$CLIENT_BELOW_BASE" ;;
    client-player | client-gamescene) ALLOWED="$CLIENT_BELOW_PLAYER" ;;
    client-features) ALLOWED="$CLIENT_BELOW_FEATURES" ;;
    client-stages) ALLOWED="$CLIENT_BELOW_STAGES" ;;
    client-lobbyui) ALLOWED="$CLIENT_BELOW_LOBBYUI" ;;
    client-program) ALLOWED="$CLIENT_BELOW_PROGRAM" ;;
    patcher-family) ALLOWED="platform dovan-floor dovan-Utility" ;;
    patcher-update | patcher-shell) ALLOWED="$PATCHER_BASE" ;;
    patcher-gui) ALLOWED="$PATCHER_BASE imaging" ;;
    patcher-app) ALLOWED="$PATCHER_BASE patcher-update" ;;
    patcher-skin) ALLOWED="$PATCHER_BASE imaging patcher-update patcher-gui patcher-app" ;;
    patcher-program) ALLOWED="$PATCHER_BASE imaging $PATCHER" ;;
    launcher) ALLOWED="$PATCHER_BASE" ;;
    testkit) ALLOWED="$CORE" ;;
    testkit-engine) ALLOWED="platform imaging engine testkit" ;;
    tests/engine | bench/engine | fuzz/engine)
      ALLOWED="$CLIENT_ALL patcher-family $PATCHER launcher testkit testkit-engine" ;;
    *) ALLOWED="$CLIENT_ALL patcher-family $PATCHER launcher testkit" ;;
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
  local roots="dovan engine middleware client patcher launcher"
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

# ---- the OpenGL room
# Inside the engine and the client, OpenGL's entry table and state
# (engine/gl/) are for the GL room alone: the GL side itself, the window
# that owns the context, and the client's program room that makes both.
# Everything else draws through the render interfaces. Tests, benchmarks,
# fuzz targets and their kits may reach it. Sets GL_WRONG for a refused
# include of TARGET from FILE.
gl_room_check() {
  local from=$1 target=$2
  GL_WRONG=""
  case $target in engine/gl/*) ;; *) return ;; esac
  case $from in
    engine/gl/* | engine/window/* | client/program/*) ;;
    engine/* | client/*) GL_WRONG="only engine/gl, engine/window and client/program may include $target (OpenGL)" ;;
  esac
}

# A grep hit "FILE:LINE:TEXT" into file, line and text.
split_hit() {
  file=${1%%:*}
  local rest=${1#*:}
  line=${rest%%:*}
  text=${rest#*:}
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
  split_hit "$hit"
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
  gl_room_check "$file" "$target"
  if [ -n "$GL_WRONG" ]; then
    echo "$file:$line: $GL_WRONG"
    status=1
  fi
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

# ---- the lobby UI's reach
# A panel reaches the systems below it through the host its stage handed the
# UI system (the room host, the login panel's host), never through the global
# client: a file of lobbyui/ naming gClient fails, and so does a cast to a
# stage in lobbyui/ or features/. Comments do not count.
reach=0
reach_files=$(find client/lobbyui client/features \( -name '*.cpp' -o -name '*.h' \) -type f 2>/dev/null | LC_ALL=C sort)
readonly GLOBAL_CLIENT='(^|[^[:alnum:]_])gClient([^[:alnum:]_]|$)'
readonly STAGE_CAST='dynamic_cast[[:space:]]*<[^>]*Stage[[:space:]]*[*&]'
while IFS= read -r hit; do
  [ -n "$hit" ] || continue
  split_hit "$hit"
  code=${text%%//*}
  reach=$((reach + 1))
  case $file in
    client/lobbyui/*)
      if [[ $code =~ $GLOBAL_CLIENT ]]; then
        echo "$file:$line: the lobby UI reads the global client (gClient): take the host the stage hands the UI"
        status=1
      fi ;;
  esac
  if [[ $code =~ $STAGE_CAST ]]; then
    echo "$file:$line: ${file%/*} casts to a stage: take the host the stage hands over"
    status=1
  fi
done < <(
  # shellcheck disable=SC2086
  [ -z "$reach_files" ] || grep -HnE 'gClient|dynamic_cast' $reach_files || true
)

# ---- links

# Libraries whose sources their CMakeLists gathers in variables, with the units
# those sources belong to (patcher_core compiles the floor, Utility and Network
# of dovan again against the patcher's family).
declare -A TARGET_UNITS=(
  [patcher_core]="patcher-family dovan-floor dovan-Utility dovan-Network"
  [testkit_engine]="testkit-engine"
)

# The targets and links of every CMakeLists.txt, one record a line:
#   T <file> <line> <target> <tree paths of its folders or sources>
#   L <file> <line> <target> <the targets it links>
# A command may span lines; comments are dropped; arguments that are variables,
# generator expressions or keywords are left out.
cmake_records() {
  awk '
    function strip(text,   out, i, c, quoted) {
      out = ""; quoted = 0
      for (i = 1; i <= length(text); i++) {
        c = substr(text, i, 1)
        if (c == "\"") quoted = !quoted
        if (c == "#" && !quoted) break
        out = out c
      }
      return out
    }
    function emit(   args, n, a, i, cmd, name, mode, paths, deps, dir) {
      cmd = command
      sub(/[ \t]*\(.*/, "", cmd); gsub(/[ \t]/, "", cmd)
      args = command
      sub(/^[^(]*\(/, "", args); sub(/\)[ \t]*$/, "", args)
      n = split(args, a, /[ \t\n]+/)
      name = ""; paths = ""; deps = ""; mode = ""
      dir = FILENAME; sub(/\/?CMakeLists\.txt$/, "", dir)
      if (dir != "") dir = dir "/"
      for (i = 1; i <= n; i++) {
        if (a[i] == "") continue
        if (name == "") { name = a[i]; continue }
        if (a[i] ~ /^\$/ || a[i] ~ /^"/) continue
        if (cmd == "dv_add_library") {
          if (a[i] ~ /^(DIRS|DEPS|INCLUDE_ROOT|INCLUDE_AS)$/) { mode = a[i]; continue }
          if (mode == "DIRS") paths = paths " " (a[i] == "." ? dir "x" : dir a[i] "/x")
          else if (mode == "DEPS") deps = deps " " a[i]
        } else if (cmd == "target_link_libraries") {
          if (a[i] ~ /^(PUBLIC|PRIVATE|INTERFACE|LINK_PUBLIC|LINK_PRIVATE|LINK_INTERFACE_LIBRARIES)$/) continue
          deps = deps " " a[i]
        } else {
          if (a[i] ~ /^(ALIAS|IMPORTED)$/) return
          if (a[i] ~ /^(STATIC|SHARED|MODULE|OBJECT|INTERFACE|GLOBAL|EXCLUDE_FROM_ALL|WIN32|MACOSX_BUNDLE)$/) continue
          paths = paths " " dir a[i]
        }
      }
      if (name == "" || name ~ /^\$/) return
      if (cmd != "target_link_libraries") printf "T\t%s\t%d\t%s\t%s\n", FILENAME, start, name, paths
      if (deps != "") printf "L\t%s\t%d\t%s\t%s\n", FILENAME, start, name, deps
    }
    FNR == 1 { depth = 0; command = "" }
    {
      text = strip($0)
      if (depth == 0) {
        if (text !~ /^[ \t]*(dv_add_library|add_library|add_executable|target_link_libraries)[ \t]*\(/) next
        command = ""; start = FNR
      }
      command = command " " text
      opened = gsub(/\(/, "(", text); closed = gsub(/\)/, ")", text)
      depth += opened - closed
      if (depth <= 0) { depth = 0; emit() }
    }
  ' "$@"
}

cmake_files=$(find "${dirs[@]}" -name CMakeLists.txt -type f | LC_ALL=C sort)
records=""
if [ -n "$cmake_files" ]; then
  # shellcheck disable=SC2086
  records=$(cmake_records $cmake_files)
fi

while IFS=$'\t' read -r kind file line name paths; do
  [ "$kind" = T ] || continue
  [ -z "${TARGET_UNITS[$name]+set}" ] || continue
  units=""
  [ -n "$paths" ] || paths="${file%/*}/x"
  for p in $paths; do
    unit_of "$p"
    case " $units " in *" $UNIT "*) ;; *) units="$units $UNIT" ;; esac
  done
  TARGET_UNITS[$name]=${units# }
done <<<"$records"

links=0
while IFS=$'\t' read -r kind file line name deps; do
  [ "$kind" = L ] || continue
  from_units=${TARGET_UNITS[$name]-}
  if [ -z "$from_units" ]; then
    unit_of "${file%/*}/x"
    from_units=$UNIT
  fi
  for dep in $deps; do
    [ -n "${TARGET_UNITS[$dep]+set}" ] || continue
    links=$((links + 1))
    wrong=""
    for u in $from_units; do
      allowed "$u"
      for v in ${TARGET_UNITS[$dep]}; do
        [ "$u" != "$v" ] || continue
        case " $ALLOWED " in *" $v "*) ;; *) wrong="$u may not link $v" ;; esac
      done
    done
    if [ -n "$wrong" ]; then
      echo "$file:$line: $name may not link $dep ($wrong)"
      status=1
    fi
  done
done <<<"$records"

if [ -n "${DV_LAYERS_DEBUG:-}" ]; then
  for name in "${!TARGET_UNITS[@]}"; do echo "target $name: ${TARGET_UNITS[$name]}"; done
fi
if [ $status = 0 ]; then
  echo "layers: $count includes of the tree's own files and $links links of its libraries, none of a layer above; $reach lines of the lobby UI and the features, none reading the global client or casting to a stage"
fi
exit $status
