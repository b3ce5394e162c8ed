#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer on)
# and runs each for a bounded time, after replaying every saved regression input.
#
#   run.sh                       build in build-fuzz/, run each target FUZZ_SECONDS (60) seconds
#   run.sh --quick BUILD_DIR     build in BUILD_DIR, replay, run each target a few seconds;
#                                exits 77 (a skip) when clang++ is not installed
#
# A crashing input found by a full run is written to tests/fuzz/regressions/<target>/, where
# it stays as a regression input once the fault is mended. A quick run, part of every test
# run in whatever state the working tree is, writes its findings into its build directory.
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
[ "$quick" = 1 ] && seconds="${FUZZ_QUICK_SECONDS:-3}"

cxx="${FUZZ_CXX:-clang++}"
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: $cxx not found; skipped"
  exit 77
fi

targets=(line_reader_fuzz sort_fuzz)
declare -A max_len=([line_reader_fuzz]=70000 [sort_fuzz]=48000)

mkdir -p "$build"
# Everything the targets link, except the two entry points.
sources=()
for f in "$root"/src/{platform,console,textio,words,sort,app,morvak}/*.cpp; do
  case "$f" in */app/main.cpp | */morvak/main.cpp) continue ;; esac
  sources+=("$f")
done
{
  echo "CXX := $cxx"
  echo "FLAGS := -std=c++20 -O1 -g -Wall -Wextra -fno-omit-frame-pointer -fno-sanitize-recover=all -I$root/src -I$here"
  echo "OBJECTS :="
  for f in "${sources[@]}"; do
    o="obj/$(basename "$(dirname "$f")")_$(basename "$f" .cpp).o"
    echo "OBJECTS += $o"
    echo "$o: $f; @mkdir -p obj && \$(CXX) \$(FLAGS) -fsanitize=fuzzer-no-link,address,undefined -MMD -MP -c \$< -o \$@"
  done
  for t in "${targets[@]}"; do
    echo "$t: obj/$t.o \$(OBJECTS); \$(CXX) -fsanitize=fuzzer,address,undefined \$^ -o \$@"
    echo "obj/$t.o: $here/$t.cpp; @mkdir -p obj && \$(CXX) \$(FLAGS) -fsanitize=fuzzer,address,undefined -MMD -MP -c \$< -o \$@"
  done
  echo "all: ${targets[*]}"
  echo "-include obj/*.d"
} >"$build/Makefile"
make -s -C "$build" -j "$(nproc 2>/dev/null || echo 2)" all

# Seeds: the bundled sample, the line ends and their odd mixes, lines and words at the limits,
# and for the sort many distinct lines so that it spills.
seed() {
  local dir="$build/corpus/$1"
  [ -d "$dir" ] && return 0
  mkdir -p "$dir"
  printf '\x00' | cat - "$root/examples/sample.txt" >"$dir/sample"
  printf '\x05a\r\nb\rc\n\rd\r\r\ne\x00f\x1ag\r\n' >"$dir/ends"
  printf "\x41Don't stop\r\nrock-'n'-roll a''b -x- O'Neil's\r\n" >"$dir/words"
  if [ "$1" = line_reader_fuzz ]; then
    { printf '\x80'; head -c 32766 /dev/zero | tr '\0' 'b'; printf '\r\n'; } >"$dir/longest-line"
    { printf '\x81'; head -c 32767 /dev/zero | tr '\0' 'b'; printf '\r\n'; } >"$dir/too-long-line"
    { printf '\x82'; head -c 21834 /dev/zero | tr '\0' 'q'; printf '\r\n'; } >"$dir/long-word"
  else
    { printf '\x01'; awk 'BEGIN { for (i = 0; i < 6000; i++) printf "w%d\r\n", (i * 7919) % 3000 }'; } >"$dir/spill"
  fi
}

status=0
for t in "${targets[@]}"; do
  regressions="$here/regressions/$t"
  mkdir -p "$regressions"
  work="$build/work-$t"
  mkdir -p "$work"
  if compgen -G "$regressions/*" >/dev/null; then
    echo "== $t: replaying $(ls "$regressions" | wc -l) regression inputs"
    (cd "$work" && TMPDIR="$work" "$build/$t" "$regressions"/* >"$build/$t.replay.log" 2>&1) ||
      { cat "$build/$t.replay.log"; status=1; continue; }
  fi
  seed "$t"
  artifacts="$regressions/"
  [ "$quick" = 1 ] && artifacts="$build/found-$t-"
  echo "== $t: fuzzing for $seconds s"
  if (cd "$work" && TMPDIR="$work" "$build/$t" -max_total_time="$seconds" -max_len="${max_len[$t]}" \
        -timeout=60 -print_final_stats=1 -artifact_prefix="$artifacts" "$build/corpus/$t" \
        >"$build/$t.log" 2>&1); then
    grep -E '^#[0-9]+.*DONE|^stat::(number_of_executed_units|peak_rss_mb)' "$build/$t.log" || true
  else
    tail -n 60 "$build/$t.log"
    echo "fuzz: $t found a failing input: ${artifacts}*"
    status=1
  fi
  rm -rf "$work"
done
exit "$status"
