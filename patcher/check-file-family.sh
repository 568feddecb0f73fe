#!/usr/bin/env bash
# check-file-family.sh PROGRAM OWN_ARCHIVE "OWN_OBJECTS" OTHER_ARCHIVE "OTHER_OBJECTS"
#
# The client and the patcher each carry a revision of the file family under the
# same class names. A program must hold exactly one of them, whole:
# - each object of its own family is in the program entirely (all of the global
#   functions that object defines are defined in the program) or not at all, and
#   at least one is there, so each file class it uses is defined once, by that
#   family;
# - no function that only the other family's objects define is in the program.
# Compares global text symbols (nm, demangled) of the linked program with those of
# the objects in the two static libraries. A handful of processes in all: a
# process per object and comparison cost seconds a check.
set -euo pipefail

program=$1 own_ar=$2 own_objects=$3 other_ar=$4 other_objects=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The global functions of the named members of an archive, as "member<TAB>name"
# lines, sorted.
member_symbols() {
  local archive=$1 dir=$2
  shift 2
  # shellcheck disable=SC2046 # object names, one word each; ar x takes each once
  set -- $(printf '%s\n' "$@" | LC_ALL=C sort -u)
  mkdir -p "$dir"
  (cd "$dir" && ar x "$archive" "$@" && nm -A -C --defined-only "$@") |
    awk '{ i = index($0, ":"); rest = substr($0, i + 1)
           if (match(rest, /^[0-9a-fA-F]* T /)) print substr($0, 1, i - 1) "\t" substr(rest, RLENGTH + 1) }' |
    LC_ALL=C sort -u
}

nm -C --defined-only "$program" | sed -n 's/^[0-9a-fA-F]* T //p' | LC_ALL=C sort -u >"$work/program"
# shellcheck disable=SC2086 # the object lists, one word each
member_symbols "$own_ar" "$work/own_objects" $own_objects >"$work/own"
# shellcheck disable=SC2086
member_symbols "$other_ar" "$work/other_objects" $other_objects >"$work/other"

LC_ALL=C awk -F '\t' -v program="$program" -v own_ar="${own_ar##*/}" -v other_ar="${other_ar##*/}" \
  -v own_objects="$own_objects" -v other_objects="$other_objects" '
  FILENAME == ARGV[1] { in_program[$0] = 1; next }
  FILENAME == ARGV[2] { own[$1] = own[$1] $2 "\n"; own_all[$2] = 1; next }
  { other[$1] = other[$1] $2 "\n" }
  # The first twenty lines of a list, as comm and head gave them.
  function show(list,   lines, n, i) {
    n = split(list, lines, "\n") - 1
    for (i = 1; i <= n && i <= 20; ++i)
      print lines[i]
  }
  END {
    status = 0
    held = ""
    n = split(own_objects, objects, " ")
    for (o = 1; o <= n; ++o) {
      obj = objects[o]
      k = split(own[obj], names, "\n") - 1
      used = 0
      missing = ""
      for (i = 1; i <= k; ++i) {
        if (names[i] in in_program) used = 1
        else missing = missing names[i] "\n"
      }
      if (!used) continue # not used by this program
      held = held " " obj
      if (missing != "") {
        print program " holds only part of " obj " of " own_ar "; missing:"
        show(missing)
        status = 1
      }
    }
    if (held == "") {
      print program " holds nothing of the file family of " own_ar
      status = 1
    }
    n = split(other_objects, objects, " ")
    for (o = 1; o <= n; ++o) {
      obj = objects[o]
      k = split(other[obj], names, "\n") - 1
      own_of_it = 0
      present = ""
      for (i = 1; i <= k; ++i) {
        if (names[i] in own_all) continue
        own_of_it = 1
        if (names[i] in in_program) present = present names[i] "\n"
      }
      if (!own_of_it) {
        print obj " of " other_ar " defines nothing of its own: the check cannot tell the families apart"
        status = 1
        continue
      }
      if (present != "") {
        print program " holds " obj " of " other_ar ", the other file family:"
        show(present)
        status = 1
      }
    }
    if (status == 0) {
      sub(/.*\//, "", program)
      print program ": one file family, whole:" held
    }
    exit status
  }' "$work/program" "$work/own" "$work/other"
