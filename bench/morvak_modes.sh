#!/usr/bin/env bash
# morvak's outputs of distinct lines against the pipelines users run for them, on talverin's
# unsorted word files (CR LF):
#   morvak -u                against  LC_ALL=C sort -u
#   morvak -c --by-count     against  LC_ALL=C sort | LC_ALL=C uniq -c | LC_ALL=C sort -rn
# alternating in one run, on all processors and held to two (taskset -c 0,1), medians; then
# morvak's peak RSS with --memory=64M. Checks that `morvak -u` gives the bytes of sort -u, and
# that the frequency list gives the bytes of the pipeline with its last sort made stable on
# the count alone (sort -s -k1,1nr): sort -rn breaks ties between equal counts by the whole
# line, in reverse byte order, where morvak keeps byte order.
#
# Usage: bench/morvak_modes.sh [--reps N] [--reps-1g N]
# Runs on the word files bench/run.sh leaves in build-bench/work (the 1 GB ones after
# `bench/run.sh --1g`) with the morvak it builds; bench/run.sh runs this at its end.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-bench"
WORK="$BUILD/work"
MORVAK="$BUILD/product/morvak"
REPS=3
REPS_1G=1
while (($#)); do
  case $1 in
    --reps) REPS=$2; shift ;;
    --reps-1g) REPS_1G=$2; shift ;;
    *) echo "usage: bench/morvak_modes.sh [--reps N] [--reps-1g N]" >&2; exit 2 ;;
  esac
  shift
done
[[ -x $MORVAK ]] || { echo "no $MORVAK: run bench/run.sh first" >&2; exit 1; }
export LC_ALL=C
SMALL_MEMORY=64M
OUT="$WORK/modes"
mkdir -p "$OUT"
RESULTS="$BUILD/modes-results.txt"
: > "$RESULTS"
out() { echo "$*" | tee -a "$RESULTS"; }

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
measure() {  # record_file command...: appends "seconds peak_kb"
  local record=$1 log="$OUT/time.log"; shift
  local start end
  start=$(now)
  /usr/bin/time -f '%M' -o "$log" "$@" >/dev/null 2>&1
  end=$(now)
  echo "$(echo "$end - $start" | bc -l) $(tail -1 "$log")" >> "$record"
}
med() { awk '{print $1}' "$1" | median; }
peak_mb() { /usr/bin/time -f '%M' -o "$OUT/time.log" "$@" >/dev/null 2>&1; echo "$(( $(tail -1 "$OUT/time.log") / 1024 ))"; }

out "machine: $(nproc) cores ($(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)), $(awk '/MemTotal/ {printf "%.1f GB", $2 / 1048576}' /proc/meminfo), $(date -u '+%Y-%m-%d %H:%M UTC')"
out "repetitions: $REPS (1 GB files: $REPS_1G), alternating; figures are medians of wall seconds"
out ""
out "$(printf '%-14s %-6s %9s %9s %8s %11s %11s %8s' 'word file' cpus 'morvak -u' 'sort -u' ratio 'morvak -c*' 'pipeline' ratio)"
checks=()
memory=()
for name in natural-100M distinct-100M natural-1G distinct-1G; do
  upper=$(echo "$name." | tr a-z A-Z)
  uw="$WORK/$name/${upper}uw"
  [[ -s $uw ]] || { checks+=("$name: no word file $uw, skipped"); continue; }
  reps=$REPS; [[ $name == *1G ]] && reps=$REPS_1G
  for cpus in all 0,1; do
    pin=(); [[ $cpus == all ]] || pin=(taskset -c "$cpus")
    for rec in mu su mc pc; do : > "$OUT/$rec.rec"; done
    for ((i = 0; i < reps; i++)); do
      measure "$OUT/mu.rec" "${pin[@]}" "$MORVAK" -u "$uw" "$OUT/morvak-u.out"
      measure "$OUT/su.rec" "${pin[@]}" bash -c "sort -u '$uw' > '$OUT/sort-u.out'"
      measure "$OUT/mc.rec" "${pin[@]}" "$MORVAK" -c --by-count "$uw" "$OUT/morvak-c.out"
      measure "$OUT/pc.rec" "${pin[@]}" bash -c "sort '$uw' | uniq -c | sort -rn > '$OUT/pipeline.out'"
    done
    mu=$(med "$OUT/mu.rec") su=$(med "$OUT/su.rec") mc=$(med "$OUT/mc.rec") pc=$(med "$OUT/pc.rec")
    out "$(printf '%-14s %-6s %9.2f %9.2f %7.1fx %11.2f %11.2f %7.1fx' "$name" "$cpus" "$mu" "$su" \
      "$(echo "$su / $mu" | bc -l)" "$mc" "$pc" "$(echo "$pc / $mc" | bc -l)")"
  done

  cmp -s "$OUT/morvak-u.out" "$OUT/sort-u.out" && u="-u: same bytes as sort -u" || u="-u: DIFFERS from sort -u"
  sort "$uw" | uniq -c | sort -s -k1,1nr > "$OUT/stable.out"
  cmp -s "$OUT/morvak-c.out" "$OUT/stable.out" && c="same bytes as the pipeline with sort -s -k1,1nr" || c="DIFFERS from the stable pipeline"
  if cmp -s "$OUT/morvak-c.out" "$OUT/pipeline.out"; then c="$c, and as sort -rn"
  elif cmp -s <(sort "$OUT/morvak-c.out") <(sort "$OUT/pipeline.out"); then c="$c; sort -rn gives the same lines, equal counts in reverse byte order"
  else c="$c; DIFFERS from sort -rn in more than the order"; fi
  checks+=("$name: $(wc -l < "$OUT/morvak-u.out") distinct lines; $u; -c --by-count: $c")

  small_u=$(peak_mb "$MORVAK" --memory=$SMALL_MEMORY -u "$uw" "$OUT/small-u.out")
  small_c=$(peak_mb "$MORVAK" --memory=$SMALL_MEMORY -c --by-count "$uw" "$OUT/small-c.out")
  cmp -s "$OUT/small-u.out" "$OUT/morvak-u.out" && cmp -s "$OUT/small-c.out" "$OUT/morvak-c.out" && same=same || same=DIFFERENT
  memory+=("$(printf '%-14s -u %5d MB   -c --by-count %5d MB   (output %s as with the default budget)' "$name" "$small_u" "$small_c" "$same")")
  rm -f "$OUT"/*.out
done
out "(* morvak -c --by-count against sort | uniq -c | sort -rn)"
out ""
for line in "${checks[@]}"; do out "$line"; done
out ""
out "peak RSS with --memory=$SMALL_MEMORY:"
for line in "${memory[@]}"; do out "   $line"; done
echo "results also in $RESULTS" >&2
