#!/usr/bin/env bash
# `make check` and `make check-sanitize`: builds the programs and the tests in BUILD_DIR, runs
# every test with JOBS at once, and prints one short line per test program (how many of its
# tests passed, failed or were skipped), then the output of each failing test and nothing of
# the passing ones. The build shows its warnings and errors, not its progress lines. The whole
# test log stays in BUILD_DIR/Testing/check.log. Exits non-zero when the build or a test fails.
# Usage: run_tests.sh BUILD_DIR JOBS
set -uo pipefail
build_dir=$1
jobs=$2

cmake --build "$build_dir" -j "$jobs" --target all test_programs 2>&1 | grep -v '^\[[0-9]*/[0-9]*\] '
[ "${PIPESTATUS[0]}" = 0 ] || { echo "make check: the build failed"; exit 1; }

cd "$build_dir" || exit 1
mkdir -p Testing
log=Testing/check.log
ctest --output-on-failure -j "$jobs" >"$log" 2>&1
status=$?

# Test names hold any byte (a parameter's value), so the text tools take them as bytes.
# Test number -> test program. Each GoogleTest program labels its tests with its own name
# (gtest_discover_tests(... PROPERTIES LABELS name)); a test without a label (a script) is
# its own group, named by its name up to the first dot.
labels=$(ctest --print-labels | sed -n 's/^  //p')
numbers=$(for label in $labels; do
  ctest -N -L "^${label}\$" | LC_ALL=C sed -n "s/^ *Test *#\\([0-9]*\\):.*/\\1 $label/p"
done)

# One line per program, in name order, then the failing tests' output in the order they ended.
summary=Testing/check.summary
failures=Testing/check.failures
LC_ALL=C awk -v numbers="$numbers" -v summary="$summary" -v failures_file="$failures" '
  BEGIN {
    n = split(numbers, pairs, "\n")
    for (i = 1; i <= n; i++) { split(pairs[i], p, " "); program[p[1]] = p[2] }
    printf "" > failures_file
  }
  # "  12/336 Test  #40: Suite.Name ......   Passed    0.01 sec"
  match($0, /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /) {
    in_failure = 0
    number = substr($0, 1, RLENGTH); sub(/.*#/, "", number); sub(/: $/, "", number)
    name = substr($0, RLENGTH + 1); sub(/ \.+.*$/, "", name); sub(/  +#.*$/, "", name)
    if (number in program) group = program[number]
    else { group = name; sub(/\..*/, "", group) }
    if (!(group in total)) order[++groups] = group
    total[group]++
    if ($0 ~ /\*\*\*Skipped|Not Run \(Disabled\)/) skipped[group]++
    else if ($0 ~ / Passed +[0-9.]+ sec$/) passed[group]++
    else { failed[group]++; in_failure = 1; printf "\n--- FAILED: %s\n", name > failures_file }
    next
  }
  /^ +Start +[0-9]+: / || /^[0-9]+% tests passed/ || /^The following tests FAILED:/ { in_failure = 0 }
  in_failure { print > failures_file }
  END {
    width = 0
    for (g = 1; g <= groups; g++) if (length(order[g]) > width) width = length(order[g])
    for (g = 1; g <= groups; g++) {
      group = order[g]
      line = sprintf("%-" width "s %4d passed", group, passed[group])
      if (failed[group]) line = line sprintf(", %d FAILED", failed[group])
      if (skipped[group]) line = line sprintf(", %d skipped", skipped[group])
      print line > summary
    }
  }
' "$log"
LC_ALL=C sort "$summary"
cat "$failures"
total_time=$(sed -n 's/^Total Test time (real) = *//p' "$log")
if [ -s "$failures" ]; then
  echo
  echo "make check: $(grep -c '^--- FAILED: ' "$failures") tests failed; the whole log: $build_dir/$log"
  exit 1
fi
if [ "$status" != 0 ]; then
  tail -20 "$log"
  echo "make check: ctest failed without a failing test; the whole log: $build_dir/$log"
  exit 1
fi
echo "all tests passed (${total_time:-no time given})"
