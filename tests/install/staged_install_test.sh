#!/usr/bin/env bash
# `make install` of the build into a temporary DESTDIR with prefix /usr, then runs the installed
# talverin on a small text and checks its console bytes, its exit status and the word list's
# bytes: once found along PATH, once started by its full path with no morvak on PATH, so that it
# must find the installed morvak beside itself. Then `make uninstall` with the same DESTDIR,
# with an `rm` and an `rmdir` on PATH that log what they are given: the staged root holds only
# what was there before the install, and nothing outside it was removed but the build folder's
# record of that install.
set -u
source_dir=$1
build_dir=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# The front door, without rebuilding: the build is complete when the tests run.
front_door() { make -s --no-print-directory -C "$source_dir" -o all "$@" BUILD_DIR="$build_dir" DESTDIR="$stage/root" PREFIX=/usr; }

# A file of someone else's in a directory the install also uses: both stay.
mkdir -p "$stage/root/usr/bin"
echo other > "$stage/root/usr/bin/other"
front_door install >"$stage/install.log" 2>&1 || { cat "$stage/install.log"; echo "FAIL: make install"; exit 1; }
bin="$stage/root/usr/bin"
for program in talverin morvak; do
  [ -x "$bin/$program" ] || fail "$program not installed as an executable in usr/bin"
done
for page in talverin.1 morvak.1; do
  gzip -t "$stage/root/usr/share/man/man1/$page.gz" 2>/dev/null || fail "$page.gz not installed in usr/share/man/man1"
done
for doc in README.md copyright; do
  [ -s "$stage/root/usr/share/doc/talverin/$doc" ] || fail "$doc not installed in usr/share/doc/talverin"
done
[ "$failures" = 0 ] || exit 1

expected_console=$'TALVERIN.EXE\r\nNumberOfWords&: 10 \r\nCreating BOOK.WRD ...\r\n'
expected_list=$'a\r\nand\r\ncat\r\ndog\'s\r\ndon\'t\r\nthe\r\nwell-known\r\n'

# Runs talverin in a fresh directory holding book.txt; $1 names the run, the rest is the command.
check_run() {
  local name=$1; shift
  local dir="$stage/$name"
  mkdir -p "$dir"
  printf "The cat, the CAT and a dog's don't\r\nwell-known cat\r\n" > "$dir/book.txt"
  local console status
  console=$(cd "$dir" && "$@" book.txt </dev/null 2>"$dir/stderr"; echo "status $?")
  status=${console##*status }
  console=${console%status *}
  [ "$status" = 0 ] || fail "$name: exit status $status, stderr: $(cat "$dir/stderr")"
  [ "$console" = "$expected_console" ] || fail "$name: console output $(printf '%q' "$console")"
  if [ -f "$dir/BOOK.wrd" ]; then
    [ "$(cat "$dir/BOOK.wrd"; echo .)" = "$expected_list." ] \
      || fail "$name: word list $(printf '%q' "$(cat "$dir/BOOK.wrd")")"
  else
    fail "$name: no word list BOOK.wrd; files: $(ls "$dir")"
  fi
}

check_run on_path env PATH="$bin:/usr/bin:/bin" talverin
if PATH=/usr/bin:/bin command -v morvak >/dev/null; then
  echo "a morvak on /usr/bin:/bin; the run by full path is left out"
else
  check_run by_full_path env PATH=/usr/bin:/bin "$bin/talverin"
fi

# The installed morvak on its own: sorts by unsigned bytes, a line before its longer versions,
# every line kept; a lone LF stays in its line; every line written ends in CR LF.
printf 'pear\napple\rpear\r\nPear\r\n' > "$stage/words"
"$bin/morvak" "$stage/words" "$stage/sorted" || fail "installed morvak: exit status $?"
[ "$(cat "$stage/sorted"; echo .)" = $'Pear\r\npear\r\npear\napple\r\n.' ] \
  || fail "installed morvak: output $(printf '%q' "$(cat "$stage/sorted")")"

mkdir "$stage/logging"
for tool in rm rmdir; do
  printf '#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s/removed.log"\nexec /bin/%s "$@"\n' "$stage" "$tool" \
    > "$stage/logging/$tool"
  chmod +x "$stage/logging/$tool"
done
PATH="$stage/logging:$PATH" front_door uninstall >"$stage/uninstall.log" 2>&1 \
  || fail "make uninstall: exit status $?: $(cat "$stage/uninstall.log")"
left=$(cd "$stage/root" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$left" = "./usr ./usr/bin ./usr/bin/other " ] || fail "left in the staged root after make uninstall: $left"
[ -s "$stage/removed.log" ] || fail "make uninstall removed nothing through rm or rmdir"
# Besides the staged files, only the build folder's own record of that install goes.
outside=$(grep -v -e '^-' -e "^$stage/root/" -e "^$(realpath "$build_dir")/install-records/" "$stage/removed.log")
[ -z "$outside" ] || fail "make uninstall reached outside the staged root: $outside"
front_door uninstall >/dev/null 2>&1 && fail "a second make uninstall finds something to remove"

[ "$failures" = 0 ] || exit 1
echo "installed programs and pages, and their uninstall: ok"
