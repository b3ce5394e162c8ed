#!/usr/bin/env bash
# Benchmark of the sort command against `LC_ALL=C sort` on two word files (one word per line,
# CR LF): natural text (real text from the machine, repeated; few distinct words) and generated
# words with millions of distinct values. Prints wall time, peak RSS and the ratio, and checks
# that every output is byte-identical to morvak's.
# Usage: bench/morvak_bench.sh [SIZE_MB]   (default 1024; data and builds under build-bench-morvak)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-bench-morvak"
DATA="$BUILD/data"
SIZE_MB=${1:-1024}
SIZE=$((SIZE_MB * 1024 * 1024))
DISTINCT=${DISTINCT:-10000000}
SMALL_MEMORY=64M

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$BUILD" --target morvak >/dev/null
MORVAK="$BUILD/morvak"
mkdir -p "$DATA"
g++ -O2 -o "$BUILD/morvak_gen_words" "$ROOT/bench/morvak_gen_words.cpp"

natural="$DATA/natural-$SIZE_MB.txt"
distinct="$DATA/distinct-$SIZE_MB.txt"
if [[ ! -f $natural ]]; then
  # Words of the machine's documentation and licence texts, repeated up to the size.
  base="$DATA/natural-base.txt"
  set +o pipefail  # `head` ends the listings early on purpose
  { cat /usr/share/common-licenses/* 2>/dev/null
    find /usr/share/doc -name '*.gz' -size -200k 2>/dev/null | head -400 | xargs -r zcat 2>/dev/null
    find /usr/share/doc -type f ! -name '*.gz' -size -200k 2>/dev/null | head -400 | xargs -r cat 2>/dev/null
  } | LC_ALL=C tr -cs "A-Za-z'" '\n' | LC_ALL=C tr 'A-Z' 'a-z' | grep -v '^$' | sed 's/$/\r/' > "$base"
  set -o pipefail
  : > "$natural"
  while (( $(stat -c %s "$natural") < SIZE )); do cat "$base" >> "$natural"; done
fi
[[ -f $distinct ]] || "$BUILD/morvak_gen_words" "$SIZE" "$DISTINCT" > "$distinct"

# morvak's default budget: a quarter of physical memory, between 64 MiB and 8 GiB.
budget_bytes=$(( $(awk '/MemTotal/ {print $2}' /proc/meminfo) * 1024 / 4 ))
(( budget_bytes > 8589934592 )) && budget_bytes=8589934592
(( budget_bytes < 67108864 )) && budget_bytes=67108864
BUDGET="$((budget_bytes / 1048576))M"

# Runs a command, printing "seconds peak_kb".
measure() {
  local log="$BUILD/time.log"
  /usr/bin/time -f '%e %M' -o "$log" "$@" >/dev/null
  cat "$log"
}

row() {  # label, morvak's seconds, seconds, peak_kb
  printf '%-34s %8.2f s %8d MB %8.2f\n' "$1" "$3" "$(( $4 / 1024 ))" "$(echo "$3 / $2" | bc -l)"
}

echo "machine: $(nproc) cpus, $(awk '/MemTotal/ {print int($2/1024)}' /proc/meminfo) MB, morvak budget $BUDGET"
printf '%-34s %10s %11s %9s\n' "run" "wall" "peak RSS" "time / morvak's"
for input in "$natural" "$distinct"; do
  name=$(basename "$input")
  echo "== $name: $(stat -c %s "$input") bytes, $(wc -l < "$input") lines, $(LC_ALL=C sort -u -S "$BUDGET" "$input" | wc -l) distinct"
  read -r m_sec m_kb < <(measure "$MORVAK" "$input" "$DATA/out.morvak")
  read -r s_sec s_kb < <(measure env LC_ALL=C sort -o "$DATA/out.sort" "$input")
  cmp "$DATA/out.morvak" "$DATA/out.sort"
  read -r b_sec b_kb < <(measure env LC_ALL=C sort -S "$BUDGET" -o "$DATA/out.sort" "$input")
  cmp "$DATA/out.morvak" "$DATA/out.sort"
  read -r ms_sec ms_kb < <(measure "$MORVAK" --memory=$SMALL_MEMORY "$input" "$DATA/out.small")
  cmp "$DATA/out.morvak" "$DATA/out.small"
  read -r ss_sec ss_kb < <(measure env LC_ALL=C sort -S $SMALL_MEMORY -o "$DATA/out.sort" "$input")
  cmp "$DATA/out.morvak" "$DATA/out.sort"
  row "morvak" "$m_sec" "$m_sec" "$m_kb"
  row "LC_ALL=C sort" "$m_sec" "$s_sec" "$s_kb"
  row "LC_ALL=C sort -S $BUDGET" "$m_sec" "$b_sec" "$b_kb"
  row "morvak --memory=$SMALL_MEMORY" "$m_sec" "$ms_sec" "$ms_kb"
  row "LC_ALL=C sort -S $SMALL_MEMORY" "$m_sec" "$ss_sec" "$ss_kb"
  echo "ratios: sort/morvak $(echo "$s_sec / $m_sec" | bc -l | cut -c1-5)x," \
       "sort -S $BUDGET/morvak $(echo "$b_sec / $m_sec" | bc -l | cut -c1-5)x," \
       "sort -S $SMALL_MEMORY/morvak --memory=$SMALL_MEMORY $(echo "$ss_sec / $ms_sec" | bc -l | cut -c1-5)x"
  rm -f "$DATA/out.morvak" "$DATA/out.sort" "$DATA/out.small"
done
