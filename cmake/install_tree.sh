#!/usr/bin/env bash
# `make install` and `make uninstall`: installs a build folder under PREFIX (inside DESTDIR when
# it is set) and records, in the build folder, every file and every directory that the install
# put there, with DESTDIR in front; uninstalls from that record, and from nothing else, so a
# staged uninstall never reaches past its DESTDIR and a live one removes what the live installs
# from this build folder put in place. A directory leaves with the install only if the install
# made it and nothing else has moved into it since.
# Usage: install_tree.sh install|uninstall BUILD_DIR PREFIX   (DESTDIR from the environment)
set -euo pipefail
action=$1
build_dir=$2
prefix=$3
destdir=${DESTDIR:-}

fail() { echo "make $action: $*" >&2; exit 1; }

# The root the files go under: "" for the live tree, else DESTDIR made absolute without a
# trailing slash (DESTDIR=/ is the live tree).
root=""
if [ -n "$destdir" ]; then
  root=$(realpath -m -- "$destdir")
  [ "$root" = / ] && root=""
fi
# One record per root, so installs into several stages from one build folder keep apart.
records="$build_dir/install-records"
if [ -z "$root" ]; then
  record="$records/live.txt"
else
  record="$records/$(printf '%s' "$root" | sha256sum | cut -c1-16).txt"
fi

# The files the build installs under PREFIX, as absolute paths under PREFIX, learnt from an
# install into a scratch root of the build folder's own.
files_under_prefix() {
  local scratch
  scratch=$(mktemp -d "$build_dir/install-scratch.XXXXXX")
  DESTDIR="$scratch" cmake --install "$build_dir" --prefix "$prefix" >/dev/null \
    || { rm -rf -- "$scratch"; fail "cmake --install into $scratch failed"; }
  (cd "$scratch" && find . ! -type d -printf '/%P\n' | sort)
  rm -rf -- "$scratch"
}

# The directories above each file, up to the root, that do not exist yet: the install makes
# them. Deepest first, so they can be removed in the order listed.
missing_directories() {
  local file dir
  while IFS= read -r file; do
    dir=$(dirname -- "$root$file")
    while [ "$dir" != "${root:-/}" ] && [ "$dir" != / ] && [ ! -e "$dir" ]; do
      echo "$dir"
      dir=$(dirname -- "$dir")
    done
  done | sort -u | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2-
}

install_tree() {
  [ "${prefix#/}" != "$prefix" ] || fail "PREFIX must be an absolute path: $prefix"
  local files new_dirs next
  files=$(files_under_prefix)
  new_dirs=$(printf '%s\n' "$files" | missing_directories)
  # Recorded before the install, so an install that stops half way can still be uninstalled.
  # A second install into the same root adds to what the first one recorded.
  mkdir -p -- "$records"
  next=$(mktemp "$record.XXXXXX")
  {
    echo "root ${root:-/}"
    if [ -f "$record" ]; then grep '^[fd] ' "$record" || true; fi
    printf '%s\n' "$files" | sed "s|^|f $root|"
    if [ -n "$new_dirs" ]; then printf '%s\n' "$new_dirs" | sed 's|^|d |'; fi
  } | awk '!seen[$0]++' > "$next"
  mv -- "$next" "$record"
  DESTDIR="$root" cmake --install "$build_dir" --prefix "$prefix"
}

uninstall_tree() {
  [ -f "$record" ] || fail "nothing installed under ${root:-/} from $build_dir"
  local kind path
  while read -r kind path; do
    [ "$kind" = f ] || continue
    case "$path" in "$root"/*) ;; *) echo "not removed, outside ${root:-/}: $path" >&2; continue ;; esac
    echo "removing $path"
    rm -f -- "$path"
  done < "$record"
  # Directories deepest first; one that still holds something stays.
  { grep '^d ' "$record" || true; } | cut -c3- | awk '{ print length($0) "\t" $0 }' | sort -rn | cut -f2- |
    while IFS= read -r path; do
      case "$path" in "$root"/*) ;; *) continue ;; esac
      [ -d "$path" ] && rmdir -- "$path" 2>/dev/null && echo "removing $path/"
      true
    done
  rm -f -- "$record"
}

case "$action" in
  install) install_tree ;;
  uninstall) uninstall_tree ;;
  *) fail "unknown action $action" ;;
esac
