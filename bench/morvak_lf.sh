#!/usr/bin/env bash
# morvak --lf against the CR LF format, on the same lines: each word file bench/run.sh leaves
# in build-bench/work, and its LF form (its CRs taken out), sorted plain, -u and
# -c --by-count, CR LF and LF alternating in one run, on all processors and held to two
# (taskset -c 0,1); medians of wall seconds. Checks that each LF output is the CR LF output
# with its CRs taken out.
#
# Usage: bench/morvak_lf.sh [--reps N] [--morvak PATH]
# Runs on the 1 GB word files (`bench/run.sh --1g`), else on the 100 MB ones.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK="$ROOT/build-bench/work"
MORVAK="$ROOT/build-bench/product/morvak"
REPS=3
while (($#)); do
  case $1 in
    --reps) REPS=$2; shift ;;
    --morvak) MORVAK=$2; shift ;;
    *) echo "usage: bench/morvak_lf.sh [--reps N] [--morvak PATH]" >&2; exit 2 ;;
  esac
  shift
done
[[ -x $MORVAK ]] || { echo "no $MORVAK: run bench/run.sh first" >&2; exit 1; }
OUT="$WORK/lf"
mkdir -p "$OUT"

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
measure() {  # record_file command...
  local record=$1 start; shift
  start=$(now)
  "$@" >/dev/null 2>&1
  echo "$(now) - $start" | bc -l >> "$record"
}

echo "machine: $(nproc) cores ($(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)), $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "repetitions: $REPS, alternating; medians of wall seconds"
printf '%-14s %-14s %-5s %8s %8s %7s\n' 'word file' mode cpus 'CR LF' 'LF' 'LF/CRLF'
for name in natural-1G distinct-1G; do
  upper=$(echo "$name." | tr a-z A-Z)
  uw="$WORK/$name/${upper}uw"
  [[ -s $uw ]] || { uw="$WORK/${name%-1G}-100M/$(echo "${name%-1G}-100M." | tr a-z A-Z)uw"; }
  [[ -s $uw ]] || { echo "$name: no word file, skipped"; continue; }
  lf="$OUT/$(basename "$uw").lf"
  [[ -s $lf && $lf -nt $uw ]] || tr -d '\r' < "$uw" > "$lf"
  for mode in "" "-u" "-c --by-count"; do
    for cpus in all 0,1; do
      pin=(); [[ $cpus == all ]] || pin=(taskset -c "$cpus")
      : > "$OUT/cr.rec"; : > "$OUT/lf.rec"
      for ((i = 0; i < REPS; i++)); do
        # shellcheck disable=SC2086
        measure "$OUT/cr.rec" "${pin[@]}" "$MORVAK" $mode "$uw" "$OUT/cr.out"
        # shellcheck disable=SC2086
        measure "$OUT/lf.rec" "${pin[@]}" "$MORVAK" --lf $mode "$lf" "$OUT/lf.out"
      done
      cr=$(median < "$OUT/cr.rec") lft=$(median < "$OUT/lf.rec")
      printf '%-14s %-14s %-5s %8.2f %8.2f %6.2fx\n' "$(basename "$uw")" "${mode:-plain}" "$cpus" "$cr" "$lft" \
        "$(echo "$lft / $cr" | bc -l)"
    done
    cmp -s <(tr -d '\r' < "$OUT/cr.out") "$OUT/lf.out" || echo "$(basename "$uw") ${mode:-plain}: LF output DIFFERS"
  done
done
rm -f "$OUT/cr.out" "$OUT/lf.out"
