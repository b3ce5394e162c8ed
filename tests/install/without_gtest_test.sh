#!/usr/bin/env bash
# Checks that a plain build (`make`, `make run`, `make install`) makes the two programs and the
# manual pages and no test program, in this build folder, where GoogleTest is found; and that
# a fresh build folder configured with GoogleTest hidden from CMake builds the same, while
# `make check` stops there with the one line that says what to install.
# Exits 77 (skipped) without Ninja, whose build plan it reads.
set -u
root=$1
binary=$2
command -v ninja >/dev/null || { echo "ninja not installed: skipped"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if [ -f "$binary/build.ninja" ]; then
  ninja -C "$binary" -t commands all | grep -q "tests/" && fail "a plain build compiles tests"
fi

build="$scratch/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$scratch/configure.log" 2>&1 \
  || { cat "$scratch/configure.log"; echo "FAIL: configuring without GoogleTest"; exit 1; }

# Every command a plain build would run, without running them.
ninja -C "$build" -t commands all >"$scratch/plan.log" 2>&1 || { cat "$scratch/plan.log"; fail "no build plan"; }
for made in talverin morvak man/talverin.1.gz man/morvak.1.gz; do
  grep -Eq -- "(-o|>) ([^ ]*/)?$made( |\$)" "$scratch/plan.log" || fail "a plain build does not make $made"
done
grep -q "tests/" "$scratch/plan.log" && fail "a plain build compiles tests: $(grep -m1 tests/ "$scratch/plan.log")"

expected="make check: the tests need GoogleTest: sudo apt-get install libgtest-dev libgmock-dev"
output=$(make -s --no-print-directory -C "$root" check BUILD_DIR="$build" 2>/dev/null)
status=$?
[ "$status" != 0 ] || fail "make check without GoogleTest exits 0"
[ "$output" = "$expected" ] || fail "make check without GoogleTest says: $output"

[ "$failures" = 0 ] || exit 1
echo "build without GoogleTest: ok"
