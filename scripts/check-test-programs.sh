#!/usr/bin/env bash
# check-test-programs.sh [TREE]
#
# Fails when a test program starts (or reads) something its build does not
# make first, so that building one test program and running it, as the README
# shows, never finds a program missing. A test names what it starts through a
# macro, DV_<NAME>_PATH, that tests/CMakeLists.txt defines for its program as
# "$<TARGET_FILE:target>"; the install folder it reads through DV_INSTALL_DIR.
# For each test program (dv_add_test_suite NAME DIR dir) the check reads its
# folder's sources and fails when
#   - a source uses DV_<NAME>_PATH that is not defined for its program;
#   - the target behind such a macro is not among the program's dependencies
#     (dv_test_uses or add_dependencies, followed through the add_dependencies
#     of every CMakeLists.txt of the tree);
#   - a source uses DV_INSTALL_DIR and the program does not depend on
#     install_folder;
#   - a source names a program of the tree by its place in the build
#     ("tools/linkpeer/linkpeer", "client/program/client.exe") and the
#     program does not depend on it.
# Conditions around the CMake commands are not evaluated: a dependency given
# under any condition counts. Each fault is one line "file:line: why".
set -euo pipefail
tree=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$tree"

# Every CMake command of the tree's CMakeLists.txt files as one line:
# "file<TAB>line<TAB>command(args)", comments dropped, arguments joined.
# One awk over every file: a process costs a good part of a second on a busy machine.
cmake_commands() {
  local files=() f
  while IFS= read -r f; do files+=("${f#./}"); done < <(find . -path ./build -prune -o -name CMakeLists.txt -print)
  awk '
    FNR == 1 { depth = 0 }
    {
      line = $0; out = ""; quoted = 0
      for (i = 1; i <= length(line); i++) {
        c = substr(line, i, 1)
        if (c == "\"") quoted = !quoted
        if (c == "#" && !quoted) break
        out = out c
      }
      if (depth == 0) { text = ""; start = FNR }
      text = text " " out
      depth += gsub(/\(/, "(", out) - gsub(/\)/, ")", out)
      if (depth <= 0 && text ~ /[^ ]/) {
        gsub(/[ \t]+/, " ", text)
        sub(/^ /, "", text)
        print FILENAME "\t" start "\t" text
        depth = 0
      }
    }' "${files[@]}"
}

# A file that cannot be read fails the check: it would hide its commands.
if ! commands=$(cmake_commands); then
  echo "cannot read the CMakeLists.txt files of $tree" >&2
  exit 2
fi
declare -A dir_of=()      # test program -> its folder under tests/
declare -A edges=()       # target -> the targets it depends on (space separated)
declare -A defined=()     # "program macro" -> target
declare -A defined_at=()  # "program macro" -> file:line
declare -A executables=() # "tools/d/name" -> target, for programs of the tree
declare -A folder_of=()   # program target -> its folder
programs=()
while IFS=$'\t' read -r file line text; do
  name=${text%%(*}
  args=${text#*(}
  args=${args%)*}
  read -r -a words <<<"$args"
  [ ${#words[@]} -gt 0 ] || continue
  case "$name" in
    dv_add_test_suite)
      for ((i = 1; i < ${#words[@]} - 1; i++)); do
        if [ "${words[$i]}" = DIR ]; then
          dir_of[${words[0]}]=${words[$((i + 1))]}
          programs+=("${words[0]}")
        fi
      done
      ;;
    dv_test_uses | add_dependencies)
      edges[${words[0]}]+=" ${words[*]:1}"
      ;;
    target_compile_definitions)
      for word in "${words[@]:1}"; do
        if [[ $word =~ ^(DV_[A-Z0-9_]+_PATH)=\"?\$\<TARGET_FILE:([A-Za-z0-9_]+)\>\"?$ ]]; then
          defined["${words[0]} ${BASH_REMATCH[1]}"]=${BASH_REMATCH[2]}
          defined_at["${words[0]} ${BASH_REMATCH[1]}"]=$file:$line
        fi
      done
      ;;
    add_executable)
      folder_of[${words[0]}]=.
      [[ $file != */* ]] || folder_of[${words[0]}]=${file%/*}
      executables["${folder_of[${words[0]}]}/${words[0]}"]=${words[0]}
      ;;
    set_target_properties)
      for ((i = 1; i < ${#words[@]} - 1; i++)); do
        if [ "${words[$i]}" = OUTPUT_NAME ] && [ -n "${folder_of[${words[0]}]:-}" ]; then
          executables["${folder_of[${words[0]}]}/${words[$((i + 1))]//\"/}"]=${words[0]}
        fi
      done
      ;;
  esac
done <<<"$commands"

# Whether target $1 depends on $2, directly or through others.
depends_on() {
  local from=$1 want=$2 next
  local -A seen=()
  local queue=("$from")
  while [ ${#queue[@]} -gt 0 ]; do
    next=${queue[0]}
    queue=("${queue[@]:1}")
    for dep in ${edges[$next]:-}; do
      [ "$dep" = "$want" ] && return 0
      if [ -z "${seen[$dep]:-}" ]; then
        seen[$dep]=1
        queue+=("$dep")
      fi
    done
  done
  return 1
}

faults=0
fault() {
  echo "$*"
  faults=$((faults + 1))
}
# The program paths a source may spell out, as one pattern.
program_paths=
for path in "${!executables[@]}"; do program_paths+="${program_paths:+|}${path//./\\.}"; done
for program in "${programs[@]}"; do
  dir=tests/${dir_of[$program]}
  [ -d "$dir" ] || continue
  declare -A reported=()
  # Every use of a macro, first one per macro: "file:line:macro".
  while IFS=: read -r file line macro; do
    if [ "$macro" = DV_INSTALL_DIR ]; then
      if [ -z "${reported[$macro]:-}" ] && ! depends_on "$program" install_folder; then
        fault "$file:$line: $program reads the install folder (DV_INSTALL_DIR) but does not depend on install_folder"
      fi
      reported[$macro]=1
      continue
    fi
    [ -z "${reported[$macro]:-}" ] || continue
    reported[$macro]=1
    target=${defined["$program $macro"]:-}
    if [ -z "$target" ]; then
      fault "$file:$line: $program uses $macro, which tests/CMakeLists.txt does not define for it" \
        "as \"\$<TARGET_FILE:...>\""
    elif ! depends_on "$program" "$target"; then
      fault "$file:$line: $program starts $target ($macro, defined at ${defined_at["$program $macro"]}) but does not depend on it"
    fi
  done < <(grep -rnoE --include='*.cpp' --include='*.h' 'DV_[A-Z0-9_]+_PATH|DV_INSTALL_DIR' "$dir" || true)
  if [ -n "$program_paths" ]; then
    while IFS=: read -r file line path; do
      target=${executables[$path]}
      if [ -z "${reported[$target]:-}" ] && ! depends_on "$program" "$target"; then
        fault "$file:$line: $program starts $path ($target) but does not depend on it;" \
          "name it by DV_$(echo "$target" | tr 'a-z' 'A-Z')_PATH with the dependency in tests/CMakeLists.txt"
      fi
      reported[$target]=1
    done < <(grep -rnoE --include='*.cpp' --include='*.h' "($program_paths)\\b" "$dir" || true)
  fi
  unset reported
done
if [ $faults -ne 0 ]; then
  echo "$faults test(s) start what their program's build does not make" >&2
  exit 1
fi
