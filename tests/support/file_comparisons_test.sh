#!/usr/bin/env bash
# Every comparison of a file's bytes or of a directory's files goes through the byte comparison
# of the test support (SameFile, SameFiles, SameBytes, SameLines), never a plain EXPECT_EQ:
# that one prints both sides and builds a line diff whose memory grows with the square of their
# lines. Names each test line that compares a read file or World::Files() with EXPECT_EQ or
# ASSERT_EQ. (tests/README.md says more.)
# Usage: file_comparisons_test.sh TESTS_DIR
set -uo pipefail
tests_dir=$1
found=$(grep -rnE --include='*.cpp' --include='*.h' \
  -e '(EXPECT|ASSERT)_(EQ|NE)\(ReadFile\([^()]*\)[,)]' \
  -e '(EXPECT|ASSERT)_(EQ|NE)\(.*, ReadFile\([^()]*\)\)' \
  -e '(EXPECT|ASSERT)_(EQ|NE)\(.*Files\(\)[,)]' "$tests_dir")
if [ -n "$found" ]; then
  printf '%s\n' "$found"
  echo "FAIL: compare files with SameFile or SameFiles (tests/support/test_support.h)"
  exit 1
fi
