#!/usr/bin/env bash
# Renders each manual page with groff, and with man -l when man-db is there, and fails on any
# warning; checks that talverin's page lists every failure message as an item of its own.
# Exits 77 (skipped) when groff is not installed.
set -u
man_dir=$1
command -v groff >/dev/null || { echo "groff not installed: skipped"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for page in "$man_dir"/talverin.1 "$man_dir"/morvak.1; do
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns on $(basename "$page"): $warnings"
  if command -v man >/dev/null && command -v col >/dev/null; then
    rendered=$(MANWIDTH=80 MAN_KEEP_FORMATTING= man -l "$page" 2>"$scratch/stderr" | col -b)
    warnings=$(cat "$scratch/stderr")
    [ -z "$warnings" ] || fail "man -l warns on $(basename "$page"): $warnings"
    for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES; do
      grep -qx "$section" <<<"$rendered" || fail "$(basename "$page") has no $section section"
    done
  fi
done

messages=("Illegal function call" "Out of memory" "Out of string space" "Device fault"
  "Bad file name or number" "File not found" "File already open" "Device I/O error" "Disk full"
  "Input past end of file" "Bad file name" "Too many files" "Device unavailable"
  "Permission denied" "Disk not ready" "Disk-media error" "Path/File access error"
  "Path not found")
for message in "${messages[@]}"; do
  grep -A1 -x '\.TP' "$man_dir/talverin.1" | grep -qxF ".B $message" \
    || fail "talverin.1 has no item for the message \"$message\""
done

[ "$failures" = 0 ] || exit 1
echo "manual pages: ok"
