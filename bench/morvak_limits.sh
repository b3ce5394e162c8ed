#!/usr/bin/env bash
# morvak with its default budget under limits on its memory: `ulimit -v` (address space) and
# `ulimit -d` (data) from 32 MB to 1 GB, each word file sorted every line and as a frequency
# list (-c --by-count). Every run must succeed and give the bytes of the same run without a
# limit. Prints one row a run: the limit, the file, the mode, the exit status, seconds, and
# the message of a failure.
#
# Usage: bench/morvak_limits.sh MORVAK WORDFILE...
#   e.g. bench/morvak_limits.sh build/morvak natural.uw distinct.uw
# Run it under `flock /work/bigbench.lock` on a shared machine: the files are large.
set -uo pipefail

(($# >= 2)) || { echo "usage: bench/morvak_limits.sh MORVAK WORDFILE..." >&2; exit 2; }
MORVAK=$(realpath "$1")
shift
LIMITS_MB=(32 40 48 64 96 128 192 256 384 512 768 1024)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

failures=0
printf '%-6s %6s  %-16s %-14s %6s %8s  %s\n' limit MB file mode status seconds message
for file in "$@"; do
  for mode in "" "-c --by-count"; do
    # shellcheck disable=SC2086  # the mode is its options
    # The reference within 4 GB of address space, which its default budget then follows.
    bash -c 'ulimit -v 4194304; exec "$@"' reference "$MORVAK" $mode "$file" "$WORK/expected" ||
      { echo "no reference for $file $mode" >&2; exit 1; }
    for kind in v d; do
      for mb in "${LIMITS_MB[@]}"; do
        start=$(date +%s.%N)
        # shellcheck disable=SC2086
        bash -c 'ulimit -'"$kind"' '"$((mb * 1024))"'; exec "$@"' limit "$MORVAK" $mode "$file" "$WORK/out" \
          2> "$WORK/err"
        status=$?
        seconds=$(echo "$(date +%s.%N) - $start" | bc)
        message=$(head -c 200 "$WORK/err")
        if ((status == 0)) && ! cmp -s "$WORK/out" "$WORK/expected"; then status=99 message="output differs"; fi
        ((status == 0)) || failures=$((failures + 1))
        printf '%-6s %6d  %-16s %-14s %6d %8.2f  %s\n' "-$kind" "$mb" "$(basename "$file")" "${mode:-every line}" \
          "$status" "$seconds" "$message"
        rm -f "$WORK/out"
      done
    done
  done
done
echo "failures: $failures"
((failures == 0))
