#!/usr/bin/env bash
# talverin-cluster on a local cluster against talverin on the whole text, alternating in one
# run: wall time and the peak disk space of the intermediate files (everything the run writes
# under its work folder, sampled by bench/disk_peak.py); then the job's time with 1, 2, 4 and
# 8 worker processes, and both sides held to two processors (`taskset -c 0,1`, two workers).
# Every cluster result is compared with talverin's (word list) and morvak -c --by-count's
# (frequency list) byte for byte.
#
# Usage: bench/cluster_bench.sh CORPUS... [--reps N]   (the 1 GB corpora of bench/run.sh)
# Wrap it in `flock /work/bigbench.lock` on a shared machine. Builds build-bench/ as run.sh does.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-bench"
REPS=3
corpora=()
while (($#)); do
  case $1 in
    --reps) REPS=$2; shift ;;
    *) corpora+=("$(realpath "$1")") ;;
  esac
  shift
done
((${#corpora[@]})) || { echo "usage: bench/cluster_bench.sh CORPUS... [--reps N]" >&2; exit 2; }

GENERATOR=$(command -v ninja >/dev/null 2>&1 && echo "-G Ninja" || true)
cmake -S "$ROOT/bench" -B "$BUILD" $GENERATOR -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target talverin morvak >/dev/null
export PATH="$BUILD/product:$PATH"
CLUSTER="$ROOT/cluster/talverin-cluster"
PEAK="/usr/bin/python3 $ROOT/bench/disk_peak.py"
WORK=$(mktemp -d "$BUILD/cluster-work.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
mib() { awk -v b="$1" 'BEGIN { printf "%.0f MiB", b / 1048576 }'; }

# One talverin run on the whole text in a fresh folder (with COUNTS=1 then morvak -c
# --by-count on its unsorted word file): "seconds peak_bytes".
whole() {  # CORPUS PREFIX...
  local corpus=$1; shift
  rm -rf "$WORK/whole" && mkdir "$WORK/whole" && ln -s "$corpus" "$WORK/whole/corpus.txt"
  local run=(talverin corpus.txt)
  [ "${COUNTS:-0}" = 1 ] && run=(sh -c 'talverin corpus.txt && morvak -c --by-count CORPUS.uw freq.txt')
  (cd "$WORK/whole" && $PEAK "$WORK/whole" "$@" "${run[@]}")
}

# One cluster job in a fresh folder (with COUNTS=1 also the frequency list): "seconds
# peak_bytes"; its results checked.
job() {  # CORPUS WORKERS PREFIX...
  local corpus=$1 workers=$2; shift 2
  rm -rf "$WORK/job" && mkdir "$WORK/job"
  local counts=()
  [ "${COUNTS:-0}" = 1 ] && counts=(--counts freq.txt)
  local result
  result=$(cd "$WORK/job" && $PEAK "$WORK/job" "$@" "$CLUSTER" --workers "$workers" "${counts[@]}" "$corpus" -o words.wrd)
  cmp -s "$WORK/job/words.wrd" "$WORK/reference.wrd" || { echo "word list differs" >&2; exit 1; }
  if [ "${COUNTS:-0}" = 1 ]; then
    cmp -s "$WORK/job/freq.txt" "$WORK/reference.cnt" || { echo "frequency list differs" >&2; exit 1; }
  fi
  echo "$result"
}

# REPS alternating runs of `whole` and `job` with the same arguments; prints the medians.
versus() {  # LABEL CORPUS WORKERS PREFIX...
  local label=$1 corpus=$2 workers=$3; shift 3
  : >"$WORK/t_whole"; : >"$WORK/t_job"; : >"$WORK/d_whole"; : >"$WORK/d_job"
  local s d r
  for ((r = 0; r < REPS; r++)); do
    read -r s d < <(whole "$corpus" "$@"); echo "$s" >>"$WORK/t_whole"; echo "$d" >>"$WORK/d_whole"
    read -r s d < <(job "$corpus" "$workers" "$@"); echo "$s" >>"$WORK/t_job"; echo "$d" >>"$WORK/d_job"
  done
  local tw tj
  tw=$(median <"$WORK/t_whole"); tj=$(median <"$WORK/t_job")
  echo "$label: whole text $tw s (peak disk $(mib "$(median <"$WORK/d_whole")")), cluster of $workers workers" \
    "$tj s (peak disk $(mib "$(median <"$WORK/d_job")")): $(awk -v a="$tw" -v b="$tj" 'BEGIN { printf "%.2fx", a / b }')"
}

for corpus in "${corpora[@]}"; do
  echo "== $(basename "$corpus") ($(mib "$(stat -c %s "$corpus")"))"
  whole "$corpus" >/dev/null
  cp "$WORK/whole/CORPUS.wrd" "$WORK/reference.wrd"
  morvak -c --by-count "$WORK/whole/CORPUS.uw" "$WORK/reference.cnt"
  versus "word list" "$corpus" "$(nproc)"
  COUNTS=1 versus "word list and frequency list" "$corpus" "$(nproc)"
  for workers in 1 2 4 8; do
    : >"$WORK/t_n"
    for ((r = 0; r < REPS; r++)); do read -r s d < <(job "$corpus" "$workers"); echo "$s" >>"$WORK/t_n"; done
    echo "cluster of $workers workers: $(median <"$WORK/t_n") s"
  done
  versus "two processors" "$corpus" 2 taskset -c 0,1
done
