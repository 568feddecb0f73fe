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
# the objects in the two static libraries.
set -euo pipefail

program=$1 own_ar=$2 own_objects=$3 other_ar=$4 other_objects=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Global functions defined by a file (program or object), one a line, sorted.
text_symbols() {
  nm -C --defined-only "$1" | sed -n 's/^[0-9a-fA-F]* T //p' | LC_ALL=C sort -u
}

# Global functions of one member of an archive.
member_symbols() {
  ar p "$1" "$2" >"$work/member.o"
  text_symbols "$work/member.o"
}

text_symbols "$program" >"$work/program"
status=0

: >"$work/own_all"
held=""
for obj in $own_objects; do
  member_symbols "$own_ar" "$obj" >"$work/own_$obj"
  cat "$work/own_$obj" >>"$work/own_all"
  if [ -z "$(LC_ALL=C comm -12 "$work/own_$obj" "$work/program")" ]; then
    continue # not used by this program
  fi
  held="$held $obj"
  missing=$(LC_ALL=C comm -23 "$work/own_$obj" "$work/program")
  if [ -n "$missing" ]; then
    echo "$program holds only part of $obj of $(basename "$own_ar"); missing:"
    echo "$missing" | head -20
    status=1
  fi
done
if [ -z "$held" ]; then
  echo "$program holds nothing of the file family of $(basename "$own_ar")"
  status=1
fi
LC_ALL=C sort -u -o "$work/own_all" "$work/own_all"

for obj in $other_objects; do
  member_symbols "$other_ar" "$obj" >"$work/other"
  LC_ALL=C comm -23 "$work/other" "$work/own_all" >"$work/only_other"
  if [ ! -s "$work/only_other" ]; then
    echo "$obj of $(basename "$other_ar") defines nothing of its own: the check cannot tell the families apart"
    status=1
    continue
  fi
  present=$(LC_ALL=C comm -12 "$work/only_other" "$work/program")
  if [ -n "$present" ]; then
    echo "$program holds $obj of $(basename "$other_ar"), the other file family:"
    echo "$present" | head -20
    status=1
  fi
done

if [ $status -eq 0 ]; then
  echo "$(basename "$program"): one file family, whole:$held"
fi
exit $status
