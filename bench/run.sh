#!/usr/bin/env bash
# End-to-end benchmark of talverin against the pipeline users would run instead:
#   LC_ALL=C tr -cs "A-Za-z'-" '\n' < FILE | LC_ALL=C tr A-Z a-z | LC_ALL=C sort | LC_ALL=C uniq
# against a one-line hash in mawk that writes no intermediate file:
#   mawk -v RS="[^A-Za-z'-]+" '{a[tolower($0)]} END {for (k in a) print k}' FILE | LC_ALL=C sort
# (up to 100 MB; its records keep an apostrophe or hyphen at a word's edge, so its list is not
# compared) and against `LC_ALL=C sort -u` on talverin's own unsorted word file, run
# alternately in the same run, several times each; then talverin and both peers again held to
# two processors (`taskset -c 0,1` on all sides). A 10 KB text is timed first, on its own:
# hundreds of runs of each, alternating, started without a shell in between
# (bench/start_timer.cpp), beside the floor of two starts of a statically linked program that
# does nothing (a run starts two programs); the 1 MB corpus is timed that way too. Checks every
# word list against grep's reading of the same word rule, counts talverin's own system calls (`strace -c`, without the sort command), then
# times each phase of a run (scanning, sort step, collapsing) beside its floor: the same bytes
# read and written a text line file's block at a time by a copy loop that does nothing else.
#
# Usage: bench/run.sh [--1g] [--reps N]
#   --1g      also the 1 GB corpora (the 1 MB and 100 MB ones are always run)
#   --reps N  repetitions of each run (default 3; the 1 MB corpus runs 5 times as often)
# Builds a Release build in build-bench/, keeps the corpora in build-bench/corpora and reuses
# them. As root it installs the Debian text packages it makes the corpora from when missing.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build-bench"
CORPORA="$BUILD/corpora"
WORK="$BUILD/work"
REPS=3
WITH_1G=0
while (($#)); do
  case $1 in
    --1g) WITH_1G=1 ;;
    --reps) REPS=$2; shift ;;
    *) echo "usage: bench/run.sh [--1g] [--reps N]" >&2; exit 2 ;;
  esac
  shift
done

MB=$((1024 * 1024))
export LC_ALL=C

# --- build -----------------------------------------------------------------------------------
GENERATOR=$(command -v ninja >/dev/null 2>&1 && echo "-G Ninja" || true)
cmake -S "$ROOT/bench" -B "$BUILD" $GENERATOR -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j "$(nproc)" >/dev/null
TALVERIN="$BUILD/product/talverin"
TWO_CPUS=(taskset -c 0,1)
PHASES="$BUILD/talverin_phases"
FLOOR="$BUILD/block_floor"
TIMER="$BUILD/start_timer"
NOTHING="$BUILD/do_nothing"
SMALL_RUNS=$((REPS * 100))
export PATH="$BUILD/product:$PATH"  # morvak for the phase program, as talverin finds it

# --- corpora ---------------------------------------------------------------------------------
packages=(bible-kjv fortunes fortunes-min jargon-text wamerican-huge)
missing=()
for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if ((${#missing[@]})) && [[ $(id -u) == 0 ]]; then
  echo "installing ${missing[*]}" >&2
  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"; } >/dev/null 2>&1 ||
    echo "could not install ${missing[*]}; using what the machine has" >&2
fi

mkdir -p "$CORPORA" "$WORK"

# Natural English text: the King James Bible, the fortune files and the Jargon File, or the
# machine's documentation when none of them is there. NUL and Ctrl-Z are taken out (they would
# end or change the data for talverin but not for grep) and every line ends in CR LF.
natural_base() {
  local base="$CORPORA/natural-base.txt"
  [[ -s $base ]] && { echo "$base"; return; }
  {
    command -v bible >/dev/null && bible -f "gen1:1-rev22:21" 2>/dev/null || true
    find /usr/share/games/fortunes -maxdepth 1 -type f ! -name '*.dat' 2>/dev/null | sort | xargs -r cat
    [[ -f /usr/share/doc/jargon-text/jargon.txt.gz ]] && zcat /usr/share/doc/jargon-text/jargon.txt.gz
    if ! command -v bible >/dev/null; then
      cat /usr/share/common-licenses/* 2>/dev/null || true
      find /usr/share/doc -name '*.gz' -size -200k 2>/dev/null | sort | head -400 | xargs -r zcat 2>/dev/null || true
    fi
  } | tr -d '\r\000\032' | sed 's/$/\r/' > "$base"
  echo "$base"
}

# Repeats the base text up to the size (whole copies, the last one cut at a line end).
make_natural() {  # size_bytes file
  local base; base=$(natural_base)
  local tmp="$2.part"
  : > "$tmp"
  while (( $(stat -c %s "$tmp") + $(stat -c %s "$base") <= $1 )); do cat "$base" >> "$tmp"; done
  head -c $(( $1 - $(stat -c %s "$tmp") )) "$base" | sed '$d' >> "$tmp" || true
  mv "$tmp" "$2"
}

make_distinct() {  # size_bytes file
  local list=/usr/share/dict/american-english-huge
  [[ -f $list ]] || list=$(ls /usr/share/dict/* 2>/dev/null | head -1)
  [[ -n $list ]] || { echo "no word list in /usr/share/dict" >&2; exit 1; }
  "$BUILD/distinct_corpus" "$list" "$1" > "$2.part"
  mv "$2.part" "$2"
}

corpus() {  # kind label size_bytes -> path
  local file="$CORPORA/$1-$2.txt"
  [[ -s $file ]] || "make_$1" "$3" "$file"
  echo "$file"
}

# The mawk peer for a corpus (none for the 1 GB ones, which it takes minutes over).
mawk_line() {  # file out
  echo "mawk -v RS=\"[^A-Za-z'-]+\" '{a[tolower(\$0)]} END {for (k in a) print k}' '$1' | sort > '$2'"
}
HAVE_MAWK=0; command -v mawk >/dev/null && HAVE_MAWK=1

runs=("natural 1M $MB" "natural 100M $((100 * MB))" "distinct 100M $((100 * MB))")
((WITH_1G)) && runs+=("natural 1G $((1024 * MB))" "distinct 1G $((1024 * MB))")

# --- measuring -------------------------------------------------------------------------------
now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print NR == 0 ? "nan" : (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Runs a command line under /usr/bin/time -v; appends "seconds peak_kb" to the file named.
# A run that fails (a peer killed for want of memory on a shared machine) is left out and
# said on standard error; the benchmark goes on.
measure() {  # record_file command...
  local record=$1 log="$WORK/time.log"; shift
  local start end
  start=$(now)
  if ! /usr/bin/time -v -o "$log" "$@" >/dev/null 2>&1; then
    echo "failed, left out: $*" >&2
    return 0
  fi
  end=$(now)
  echo "$(echo "$end - $start" | bc -l) $(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")" >> "$record"
}
med_time() { awk '{print $1}' "$1" | median; }
# The word list against grep's reading of the same rule, per line, lower-cased, sorted, unique;
# sets `check` and `distinct`.
check_word_list() {  # dir text word_list
  tr -d '\r' < "$1/$2" | grep -oE "[A-Za-z]+(['-][A-Za-z]+)*" | tr A-Z a-z | sort -u > "$1/expected.txt"
  if tr -d '\r' < "$3" | cmp -s - "$1/expected.txt"; then check="word list agrees with grep"
  else check="WORD LIST DIFFERS from grep"; fi
  distinct=$(wc -l < "$1/expected.txt")
}
# talverin's own peak RSS, without the sort command it starts, into $WORK/hwm.txt (KB): read
# from the running talverin by a stand-in for morvak just before the sort step (scanning done).
own_peak_before_sort() {  # dir name
  local wrap="$WORK/wrap"; mkdir -p "$wrap"
  printf '#!/bin/sh\nawk '\''/VmHWM/ {print $2}'\'' /proc/$PPID/status > %s\nexec %s "$@"\n' \
    "$WORK/hwm.txt" "$BUILD/product/morvak" > "$wrap/morvak"
  chmod +x "$wrap/morvak"
  (cd "$1" && PATH="$wrap:$PATH" "$TALVERIN" "$2" >/dev/null)
}
# talverin's own system calls in `dir`: strace without -f does not follow the sort command.
own_system_calls() {  # dir name
  command -v strace >/dev/null || return 0
  (cd "$1" && strace -c -o "$WORK/strace.txt" "$TALVERIN" "$2" >/dev/null)
  out "   talverin's own system calls: $(awk '$NF == "total" {print $4}' "$WORK/strace.txt")"
}
med_rss_mb() { awk '{print $2 / 1024}' "$1" | median; }

RESULTS="$BUILD/results.txt"
: > "$RESULTS"
out() { echo "$*" | tee -a "$RESULTS"; }

out "machine: $(nproc) cores ($(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo)), $(awk '/MemTotal/ {printf "%.1f GB", $2 / 1048576}' /proc/meminfo) memory, $(date -u '+%Y-%m-%d %H:%M UTC')"
out "disk of build-bench: $(df -h "$BUILD" | awk 'NR == 2 {print $1 ", " $2 " (" $5 " used)"}'); files are in the page cache after the first run"
out "repetitions: $REPS (1 MB corpus: $((REPS * 5))); figures are medians"
out ""

# --- 10 KB: the fixed cost of a run ---------------------------------------------------------
# Each timed run takes over the files of the run before, as in the rows below.
small_file=$(corpus natural 10K 10240)
dir="$WORK/natural-10K"; rm -rf "$dir"; mkdir -p "$dir"; cp "$small_file" "$dir/natural-10K.txt"
(cd "$dir" && "$TALVERIN" natural-10K.txt >/dev/null)
check_word_list "$dir" natural-10K.txt "$dir/NATURAL-10K.wrd"
small_pipeline="tr -cs \"A-Za-z'-\" '\n' < natural-10K.txt | tr A-Z a-z | sort | uniq > pipeline.out"
small_rows=("floor: two static do-nothing starts" "talverin (end to end)" "pipeline tr|tr|sort|uniq")
small_commands=(-- "$NOTHING" -- "$TALVERIN" natural-10K.txt -- bash -c "$small_pipeline")
if ((HAVE_MAWK)); then
  small_rows+=("mawk one-liner")
  small_commands+=(-- bash -c "$(mawk_line natural-10K.txt mawk.out)")
fi
out "== natural-10K.txt: $(stat -c %s "$small_file") bytes, $(wc -l < "$dir/NATURAL-10K.uw") words, $distinct distinct; $check"
out "   $SMALL_RUNS runs of each, alternating, started without a shell (bench/start_timer.cpp); medians"
out "$(printf '   %-52s %8s %15s %11s %10s' run 'wall ms' 'pipeline / run' 'mawk / run' '/ floor')"
for cpus in all 0,1; do
  timer=("$TIMER"); [[ $cpus == 0,1 ]] && timer=("${TWO_CPUS[@]}" "$TIMER")
  mapfile -t small_ms < <("${timer[@]}" "$SMALL_RUNS" "$dir" "${small_commands[@]}" | awk '{print $1}')
  floor=$(echo "2 * ${small_ms[0]}" | bc -l)
  small_ms[0]=$floor
  for i in "${!small_rows[@]}"; do
    what=${small_rows[$i]}; [[ $cpus == 0,1 ]] && what="$what, taskset -c 0,1"
    t=${small_ms[$i]}
    by_pipe=$(printf '%.2fx' "$(echo "${small_ms[2]} / $t" | bc -l)")
    by_mawk=-; ((HAVE_MAWK)) && by_mawk=$(printf '%.2fx' "$(echo "${small_ms[3]} / $t" | bc -l)")
    ((i == 0)) && by_pipe=- by_mawk=-
    out "$(printf '   %-52s %8.3f %15s %11s %9.2fx' "$what" "$t" "$by_pipe" "$by_mawk" "$(echo "$t / $floor" | bc -l)")"
  done
done
own_system_calls "$dir" natural-10K.txt
own_peak_before_sort "$dir" natural-10K.txt
out "   talverin's own peak RSS before the sort step: $(echo "$(cat "$WORK/hwm.txt") / 1024" | bc -l | xargs printf '%.1f') MB"
rm -f "$dir/pipeline.out" "$dir/mawk.out" "$dir/expected.txt"
out ""

phase_lines=()
for run in "${runs[@]}"; do
  read -r kind label size <<<"$run"
  file=$(corpus "$kind" "$label" "$size")
  name="$kind-$label.txt"
  dir="$WORK/$kind-$label"
  rm -rf "$dir"; mkdir -p "$dir"
  ln "$file" "$dir/$name" 2>/dev/null || cp "$file" "$dir/$name"
  upper=$(echo "$kind-$label." | tr a-z A-Z)
  uw="$dir/${upper}uw" sw="$dir/${upper}sw" wrd="$dir/${upper}wrd"
  reps=$REPS; [[ $label == 1M ]] && reps=$((REPS * 5))

  rec_t="$WORK/t.rec" rec_p="$WORK/p.rec" rec_s="$WORK/s.rec" rec_ph="$WORK/ph.rec"
  rec_t2="$WORK/t2.rec" rec_p2="$WORK/p2.rec" rec_m="$WORK/m.rec" rec_m2="$WORK/m2.rec"
  : > "$rec_t"; : > "$rec_p"; : > "$rec_s"; : > "$rec_ph"; : > "$rec_t2"; : > "$rec_p2"; : > "$rec_m"; : > "$rec_m2"
  pipeline="tr -cs \"A-Za-z'-\" '\n' < '$dir/$name' | tr A-Z a-z | sort | uniq > '$dir/pipeline.out'"
  with_mawk=$HAVE_MAWK; [[ $label == 1G ]] && with_mawk=0
  one_liner=$(mawk_line "$dir/$name" "$dir/mawk.out")
  for ((i = 0; i < reps; i++)); do
    (cd "$dir" && measure "$rec_t" "$TALVERIN" "$name")
    measure "$rec_p" bash -c "$pipeline"
    ((with_mawk)) && measure "$rec_m" bash -c "$one_liner"
    measure "$rec_s" bash -c "sort -u '$uw' > '$dir/sort-u.out'"
    (cd "$dir" && measure "$rec_t2" "${TWO_CPUS[@]}" "$TALVERIN" "$name")
    measure "$rec_p2" "${TWO_CPUS[@]}" bash -c "$pipeline"
    ((with_mawk)) && measure "$rec_m2" "${TWO_CPUS[@]}" bash -c "$one_liner"
  done

  check_word_list "$dir" "$name" "$wrd"

  pipe=$(med_time "$rec_p") pipe2=$(med_time "$rec_p2")
  awk_t=$( ((with_mawk)) && med_time "$rec_m" || echo nan) awk_t2=$( ((with_mawk)) && med_time "$rec_m2" || echo nan)
  out "== $name: $(stat -c %s "$file") bytes, $(wc -l < "$uw") words, $distinct distinct; $check"
  out "$(printf '   %-36s %10s %10s %15s %11s' run 'wall s' 'peak RSS' 'pipeline / run' 'mawk / run')"
  rows=("talverin (end to end):$rec_t:$pipe:$awk_t" "pipeline tr|tr|sort|uniq:$rec_p:$pipe:$awk_t")
  ((with_mawk)) && rows+=("mawk one-liner:$rec_m:$pipe:$awk_t")
  rows+=("sort -u on the unsorted word file:$rec_s:$pipe:$awk_t"
    "talverin, taskset -c 0,1:$rec_t2:$pipe2:$awk_t2" "pipeline, taskset -c 0,1:$rec_p2:$pipe2:$awk_t2")
  ((with_mawk)) && rows+=("mawk one-liner, taskset -c 0,1:$rec_m2:$pipe2:$awk_t2")
  for row in "${rows[@]}"; do
    IFS=: read -r what rec by_pipe by_mawk <<<"$row"
    t=$(med_time "$rec")
    out "$(printf '   %-36s %10.3f %7.1f MB %14.2fx %10s' "$what" "$t" "$(med_rss_mb "$rec")" \
      "$(echo "$by_pipe / $t" | bc -l)" "$( ((with_mawk)) && printf '%.2fx' "$(echo "$by_mawk / $t" | bc -l)" || echo -)")"
  done
  # A run on the 1 MB corpus takes only a few times as long as starting /usr/bin/time and date
  # above: it is timed again without them, as the 10 KB text is.
  if [[ $label == 1M ]]; then
    direct=(-- "$TALVERIN" "$name" -- bash -c "$pipeline")
    ((with_mawk)) && direct+=(-- bash -c "$one_liner")
    for cpus in all 0,1; do
      timer=("$TIMER"); [[ $cpus == 0,1 ]] && timer=("${TWO_CPUS[@]}" "$TIMER")
      mapfile -t ms < <("${timer[@]}" "$((reps * 2))" "$dir" "${direct[@]}" | awk '{print $1}')
      line="   started without a shell (bench/start_timer.cpp), $((reps * 2)) runs"
      [[ $cpus == 0,1 ]] && line="$line, taskset -c 0,1"
      line="$line: talverin $(printf '%.1f' "${ms[0]}") ms, pipeline $(printf '%.1f ms (%.2fx)' "${ms[1]}" "$(echo "${ms[1]} / ${ms[0]}" | bc -l)")"
      ((with_mawk)) && line="$line, mawk $(printf '%.1f ms (%.2fx)' "${ms[2]}" "$(echo "${ms[2]} / ${ms[0]}" | bc -l)")"
      out "$line"
    done
  fi
  own_system_calls "$dir" "$name"

  # talverin's own peak RSS before the sort step, and the peak of the phase program, which
  # runs the scanning and collapsing code in one process.
  own_peak_before_sort "$dir" "$name"

  # Phases one by one, each beside its floor, alternating.
  floors="$WORK/floors.rec"; : > "$floors"
  for ((i = 0; i < reps; i++)); do
    "$PHASES" "$dir" "$name" >> "$rec_ph"
    # Each floor overwrites a file as large as the one its phase takes over and empties, as
    # the phase does: on ext4 emptying a large file and writing it anew costs time of its own.
    {
      cp "$uw" "$dir/floor.out"; "$FLOOR" "$dir/$name" "$dir/floor.out" "$(stat -c %s "$uw")"
      cp "$sw" "$dir/floor.out"; "$FLOOR" "$uw" "$dir/floor.out" "$(stat -c %s "$sw")"
      cp "$wrd" "$dir/floor.out"; "$FLOOR" "$sw" "$dir/floor.out" "$(stat -c %s "$wrd")"
    } | paste -sd' ' >> "$floors"
  done
  scan=$(awk '{print $1}' "$rec_ph" | median); sortt=$(awk '{print $2}' "$rec_ph" | median)
  coll=$(awk '{print $3}' "$rec_ph" | median); rss=$(awk '{print $5}' "$rec_ph" | median)
  f_scan=$(awk '{print $1}' "$floors" | median); f_sort=$(awk '{print $2}' "$floors" | median)
  f_coll=$(awk '{print $3}' "$floors" | median)
  rec_tt="$WORK/tt.rec"; : > "$rec_tt"
  for ((i = 0; i < reps; i++)); do
    measure "$rec_tt" bash -c "tr -cs \"A-Za-z'-\" '\n' < '$dir/$name' | tr A-Z a-z > '$dir/trtr.out'"
  done
  trtr=$(med_time "$rec_tt")
  phase_lines+=("$(printf '   %-14s %-10s %8.3f %8.3f %6.2fx' "$kind-$label" scanning "$scan" "$f_scan" "$(echo "$scan / $f_scan" | bc -l)")")
  phase_lines+=("$(printf '   %-14s %-10s %8.3f %8.3f %6.2fx   (morvak)' "" 'sort step' "$sortt" "$f_sort" "$(echo "$sortt / $f_sort" | bc -l)")")
  phase_lines+=("$(printf '   %-14s %-10s %8.3f %8.3f %6.2fx' "" collapsing "$coll" "$f_coll" "$(echo "$coll / $f_coll" | bc -l)")")
  phase_lines+=("$(printf '   %-14s scanning %.0f MB/s; tr|tr %.0f MB/s (%.2fx); own peak RSS %.1f MB before the sort step, %.1f MB over scanning and collapsing' \
    "" "$(echo "$size / $MB / $scan" | bc -l)" "$(echo "$size / $MB / $trtr" | bc -l)" "$(echo "$trtr / $scan" | bc -l)" \
    "$(echo "$(cat "$WORK/hwm.txt") / 1024" | bc -l)" "$(echo "$rss / 1024" | bc -l)")")
  out ""
  rm -f "$dir/pipeline.out" "$dir/mawk.out" "$dir/sort-u.out" "$dir/trtr.out" "$dir/floor.out" "$dir/expected.txt"
done

out "Phases of a run (talverin_phases, same code as talverin) against their floor"
out "(block_floor: the same bytes in the text line files' blocks, by a bare copy loop)"
out "$(printf '   %-14s %-10s %8s %8s %7s' corpus phase 'time s' 'floor s' ratio)"
for line in "${phase_lines[@]}"; do out "$line"; done
echo "results also in $RESULTS" >&2

# morvak -u and -c --by-count against sort -u and sort | uniq -c | sort -rn, on the word files above.
echo "" >&2
bash "$ROOT/bench/morvak_modes.sh" --reps "$REPS" --reps-1g "$REPS"
