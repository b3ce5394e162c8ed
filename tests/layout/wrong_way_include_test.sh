#!/usr/bin/env bash
# A copy of the sources is configured and its include check built once as it stands (it
# passes), then once for each include planted where the floor plan forbids it: upward from the
# base, from one program into the other, from a lower stage up, and sideways between two
# folders that do not link each other. Each such build must fail and name the planted line.
# Usage: wrong_way_include_test.sh SOURCE_DIR GENERATOR
set -uo pipefail
source_dir=$1
generator=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

copy=$work/source
mkdir -p "$copy"
cp -r "$source_dir/CMakeLists.txt" "$source_dir/cmake" "$source_dir/src" "$copy/"
if ! cmake -S "$copy" -B "$work/build" -G "$generator" -DBUILD_TESTING=OFF >"$work/configure.log" 2>&1; then
  cat "$work/configure.log"; echo "FAIL: the copy does not configure"; exit 1
fi
check() { cmake --build "$work/build" --target include_check >"$work/build.log" 2>&1; }
if ! check; then
  cat "$work/build.log"; echo "FAIL: the sources as they stand fail the include check"; exit 1
fi

failures=0
# file that gets the include | the header it includes
while IFS='|' read -r file header; do
  original=$work/original
  cp "$copy/src/$file" "$original"
  printf '#include "%s"\n' "$header" >>"$copy/src/$file"
  line=$(wc -l <"$copy/src/$file")
  if check; then
    echo "FAIL: src/$file including $header still builds"; failures=$((failures + 1))
  elif ! grep -qF "src/$file:$line: includes \"$header\"" "$work/build.log"; then
    cat "$work/build.log"; echo "FAIL: src/$file including $header: the failure does not name the line"
    failures=$((failures + 1))
  fi
  cp "$original" "$copy/src/$file"
done <<'CASES'
base/lines/line_reader.cpp|talverin/store/text_store.h
base/platform/posix_file.h|morvak/common/failure.h
talverin/words/word_scanner.cpp|morvak/counting/line_table.h
morvak/counting/line_table.cpp|morvak/output/count_order.h
morvak/common/threads.cpp|morvak/options.h
talverin/console/console.cpp|talverin/files/name_check.h
talverin/files/name_check.cpp|talverin/run/command_tail.h
talverin/store/text_store.cpp|talverin/files/text_line_file.h
talverin/run/sequence.cpp|talverin/exit_status.h
CASES

if ! check; then
  cat "$work/build.log"; echo "FAIL: the restored sources fail the include check"; failures=$((failures + 1))
fi
[ "$failures" = 0 ] || exit 1
echo "every wrong-way include failed the build"
