#!/usr/bin/env bash
# Runs the built talverin on a text file inside a scratch directory under the build folder,
# then shows the console output and the head of every file the run made.
set -u
build_dir=$1
input=$2
[ -f "$input" ] || { echo "no such file: $input" >&2; exit 2; }
bin=$(cd "$build_dir" && pwd)
scratch="$bin/run"
rm -rf "$scratch" && mkdir -p "$scratch"
name=$(basename "$input")
cp "$input" "$scratch/$name"
cd "$scratch"
echo "\$ talverin $name"
PATH="$bin:$PATH" "$bin/talverin" "$name"
status=$?
echo "(exit status $status)"
for f in *; do
  [ "$f" = "$name" ] && continue
  echo
  echo "== $f ($(wc -c < "$f") bytes, $(wc -l < "$f") lines; first 10 lines)"
  head -n 10 "$f" | tr -d '\r'
done
exit 0
