#!/usr/bin/env bash
# Checks every `#include "..."` in the sources under SOURCE_ROOT against the rules that
# include_rules.cmake wrote: a file may include a header of a folder only where the rule for
# its own file (an executable's source) or else for its folder allows that folder. Each
# include that does not is reported with its file and line, and the check fails; so does a
# source file in a folder that is no library of the build. On success it touches STAMP, if
# given, for the build to know the sources it last passed.
# Usage: check_includes.sh RULES SOURCE_ROOT [STAMP]
set -uo pipefail
rules=$1
source_root=$2
stamp=${3:-}

cd "$source_root" || exit 1
sources=$(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | LC_ALL=C sort)
[ -n "$sources" ] || { echo "check_includes.sh: no sources under $source_root"; exit 1; }

# Rules first (file name "-"), then the sources; every fault is one line on standard output.
# shellcheck disable=SC2086
faults=$(LC_ALL=C awk '
  FILENAME == "-" {
    allowed = ""
    for (i = 3; i <= NF; i++) allowed = allowed " " $i " "
    if ($1 == "file") file_rule[$2] = allowed; else folder_rule[$2] = allowed
    next
  }
  FNR == 1 {
    folder = FILENAME; sub(/\/[^\/]*$/, "", folder)
    if (FILENAME in file_rule) allowed = file_rule[FILENAME]
    else if (folder in folder_rule) allowed = folder_rule[folder]
    else { print "src/" FILENAME ": its folder " folder "/ is no library of the build"; nextfile }
  }
  /^[ \t]*#[ \t]*include[ \t]*"/ {
    header = $0; sub(/^[^"]*"/, "", header); sub(/".*$/, "", header)
    header_folder = header; if (!sub(/\/[^\/]*$/, "", header_folder)) header_folder = "."
    if (index(allowed, " " header_folder " ") == 0) {
      shown = allowed; gsub(/^ +| +$/, "", shown); gsub(/  +/, ", ", shown)
      printf "src/%s:%d: includes \"%s\", but %s/ may include only from %s\n", FILENAME, FNR, header, folder, shown
    }
  }
' - $sources <"$rules")
status=$?
[ "$status" = 0 ] || { echo "check_includes.sh: awk failed"; exit 1; }
if [ -n "$faults" ]; then
  echo "includes that run against the floor plan (README, its map of the code):"
  echo "$faults"
  exit 1
fi
[ -z "$stamp" ] || touch "$stamp"
