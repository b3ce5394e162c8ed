#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on)
# and runs each for a bounded time, after replaying every saved regression input.
#
#   run.sh                       build in build-fuzz/, run each target FUZZ_SECONDS (60) seconds
#                                in FUZZ_JOBS processes (half the processors each, at most 8)
#   run.sh --quick BUILD_DIR     build in BUILD_DIR, replay, run each target a fixed number of
#                                inputs (about 4 seconds) from a fixed seed, so that every quick
#                                run tries the same inputs; exits 77 (a skip) when clang++ is
#                                not installed
#
# FUZZ_SEED sets libFuzzer's seed (quick runs: 1; full runs: a random one); every run prints the
# seed it used, so that a run can be repeated.
#
# What a run finds (crash-*, timeout-*, slow-unit-* inputs) goes into its build directory as
# found-<target>-*, never into the sources; an input worth keeping is copied by hand into
# tests/fuzz/regressions/<target>/ once the fault it shows is mended.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"

quick=0
build="$root/build-fuzz"
if [ "${1:-}" = "--quick" ]; then
  quick=1
  build="${2:?--quick needs a build directory}"
fi
seconds="${FUZZ_SECONDS:-60}"
fuzz_seed="${FUZZ_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}"
# A quick run ends after a fixed number of inputs; its time limit only guards against a hang.
if [ "$quick" = 1 ]; then
  seconds=120
  fuzz_seed="${FUZZ_SEED:-1}"
fi
processors=$(nproc 2>/dev/null || echo 2)
jobs="${FUZZ_JOBS:-$(( processors / 2 > 8 ? 8 : (processors / 2 > 0 ? processors / 2 : 1) ))}"
# A quick run shares the machine with the other tests: one process per target.
[ "$quick" = 1 ] && jobs=1

cxx="${FUZZ_CXX:-clang++}"
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: $cxx not found; skipped"
  exit 77
fi

targets=(line_reader_fuzz sort_fuzz)
declare -A max_len=([line_reader_fuzz]=70000 [sort_fuzz]=48000)
declare -A quick_runs=([line_reader_fuzz]=1500 [sort_fuzz]=500)

mkdir -p "$build"
# Everything the targets link, except the two entry points.
sources=()
while IFS= read -r f; do
  case "$f" in */main.cpp) continue ;; esac
  sources+=("$f")
done < <(find "$root/src" -name '*.cpp' | sort)
# A target's own file holds the reference models and the checks, which look at every byte of
# an input and guide nothing: only the code under test, and what the target uses of it, is
# instrumented for coverage there.
{
  echo 'src:*'
  for space in 8talverin 8platform 5lines 6morvak; do
    printf 'fun:%s\n' "_ZN$space*" "_ZNK$space*" "_ZZN$space*" "_ZZNK$space*"
  done
} >"$build/coverage-allowed.txt"
printf '%s\n' 'fun:_ZN9reference*' 'fun:_ZN7fuzzing*' 'fun:_ZZN9reference*' 'fun:_ZZN7fuzzing*' \
  >"$build/coverage-ignored.txt"
{
  echo "CXX := $cxx"
  echo "FLAGS := -std=c++20 -O1 -g -Wall -Wextra -fno-omit-frame-pointer -fno-sanitize-recover=all -I$root/src -I$here"
  echo "TARGET_FLAGS := -fsanitize-coverage-allowlist=coverage-allowed.txt -fsanitize-coverage-ignorelist=coverage-ignored.txt"
  echo "OBJECTS :="
  for f in "${sources[@]}"; do
    # Named by the whole path, so that a moved source never meets the dependencies of the
    # object it used to make.
    rel=${f#"$root/src/"}
    o="obj/${rel//\//_}"
    o="${o%.cpp}.o"
    echo "OBJECTS += $o"
    echo "$o: $f; @mkdir -p obj && \$(CXX) \$(FLAGS) -fsanitize=fuzzer-no-link,address,undefined -MMD -MP -c \$< -o \$@"
  done
  for t in "${targets[@]}"; do
    echo "$t: obj/$t.o \$(OBJECTS); \$(CXX) -fsanitize=fuzzer,address,undefined \$^ -o \$@"
    echo "obj/$t.o: $here/$t.cpp; @mkdir -p obj && \$(CXX) \$(FLAGS) -fsanitize=fuzzer,address,undefined \$(TARGET_FLAGS) -MMD -MP -c \$< -o \$@"
  done
  echo "all: ${targets[*]}"
  # Only the dependencies of today's objects: those of an object no longer made may name
  # sources that are gone.
  echo "-include \$(OBJECTS:.o=.d) $(printf 'obj/%s.d ' "${targets[@]}")"
} >"$build/Makefile"
make -s -C "$build" -j "$(nproc 2>/dev/null || echo 2)" all

# Seeds: the bundled sample, the line ends and their odd mixes, lines and words at the limits,
# and for the sort a few kilobytes of distinct lines, which spill under its budgets. A full run
# grows its corpus from run to run; a quick one starts from the seeds every time, so its cost
# stays the same.
seed() {
  local dir=$1 target=$2
  mkdir -p "$dir"
  printf '\x00' | cat - "$root/examples/sample.txt" >"$dir/sample"
  printf '\x05a\r\nb\rc\n\rd\r\r\ne\x00f\x1ag\r\n' >"$dir/ends"
  printf "\x41Don't stop\r\nrock-'n'-roll a''b -x- O'Neil's\r\n" >"$dir/words"
  if [ "$target" = line_reader_fuzz ]; then
    { printf '\x80'; head -c 32766 /dev/zero | tr '\0' 'b'; printf '\r\n'; } >"$dir/longest-line"
    { printf '\x81'; head -c 32767 /dev/zero | tr '\0' 'b'; printf '\r\n'; } >"$dir/too-long-line"
    { printf '\x82'; head -c 21834 /dev/zero | tr '\0' 'q'; printf '\r\n'; } >"$dir/long-word"
  else
    { printf '\x01'; awk 'BEGIN { for (i = 0; i < 1200; i++) printf "w%d\r\n", (i * 7919) % 700 }'; } >"$dir/spill"
  fi
}

# The files each input is written to and sorted in: on a memory file system when there is one,
# as a disk's file system spends most of a short input's time flushing what was replaced.
scratch_base="$build"
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_base=/dev/shm
scratch=$(mktemp -d "$scratch_base/talverin-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# Replays the target's regression inputs, then fuzzes it; its report goes to $build/$t.report.
fuzz_target() {
  local t=$1 regressions="$here/regressions/$1" work="$scratch/$1" corpus="$build/corpus/$1"
  local artifacts="$build/found-$1-"
  mkdir -p "$work"
  if compgen -G "$regressions/*" >/dev/null; then
    echo "== $t: replaying $(ls "$regressions" | wc -l) regression inputs"
    if ! (cd "$work" && TMPDIR="$work" "$build/$t" "$regressions"/* >"$build/$t.replay.log" 2>&1); then
      cat "$build/$t.replay.log"
      return 1
    fi
  fi
  if [ "$quick" = 1 ]; then
    corpus="$scratch/corpus-$t"
    seed "$corpus" "$t"
  elif [ ! -d "$corpus" ]; then
    seed "$corpus" "$t"
  fi
  local parallel=() runs=()
  [ "$jobs" -gt 1 ] && parallel=(-fork="$jobs")
  if [ "$quick" = 1 ]; then
    runs=(-runs="${quick_runs[$t]}")
    echo "== $t: fuzzing ${quick_runs[$t]} inputs with -seed=$fuzz_seed"
  else
    echo "== $t: fuzzing for $seconds s in $jobs process(es) with -seed=$fuzz_seed"
  fi
  if ! (cd "$work" && TMPDIR="$work" "$build/$t" "${parallel[@]}" "${runs[@]}" -seed="$fuzz_seed" \
          -max_total_time="$seconds" -max_len="${max_len[$t]}" \
          -timeout=60 -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" >"$build/$t.log" 2>&1); then
    tail -n 60 "$build/$t.log"
    echo "fuzz: $t found a failing input: ${artifacts}*"
    return 1
  fi
  # The last status line counts every input run, in all processes.
  grep -E '^#[0-9]+' "$build/$t.log" | tail -n 1
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$build/$t.log" || true
}

# The targets run side by side, each on a processor of its own.
pids=()
for t in "${targets[@]}"; do
  fuzz_target "$t" >"$build/$t.report" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || status=1
  cat "$build/${targets[$i]}.report"
done
exit "$status"
