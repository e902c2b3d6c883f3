#!/usr/bin/env bash
# scripts/lib/installed-files.sh, on a staged tree of a folder, a program
# (mode 755), a data file and a relative link, put under a prefix in a
# temporary folder, and then taken away. Each case prepares the prefix,
# installs, and checks what is there and what the record names:
#   fresh        every file in place with its mode, the link a link; the
#                record names the files and the folders made, no others
#   folder-kept  a folder that was there (mode 700, a file of its own)
#                keeps its mode and file, and is not on the record
#   again        installing twice names each path once
#   file-added   a file put into a folder the install made stays, with its
#                folders, when the rest is removed
#   file-in-way  a file where a folder goes: status 1, the path named,
#                nothing copied, no record
#   folder-in-way  a folder where a file goes: the same
# and after each install that succeeded, removing leaves the prefix as
# it was before (the folder of folder-kept with its file), and no record.
# Usage: installed_files_test.sh SOURCE_DIR
set -euo pipefail
source_dir="${1:?usage: installed_files_test.sh SOURCE_DIR}"
# shellcheck source=scripts/lib/installed-files.sh
. "$source_dir/scripts/lib/installed-files.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL ($case_name): $*" >&2
  exit 1
}
sudo=""

# The prefix's state: every path with its kind and mode, and links' targets.
state() { (cd "$work" && find prefix -printf '%y %m %p %l\n' 2>/dev/null | LC_ALL=C sort); }

for case_name in fresh folder-kept again file-added file-in-way folder-in-way; do
  rm -rf "$work/stage" "$work/prefix" "$work/record"
  prefix="$work/prefix"
  stage="$work/stage"
  mkdir -p "$stage$prefix/bin" "$stage$prefix/share/doc/show" "$stage$prefix/libexec/hacks"
  printf '#!/bin/sh\n' >"$stage$prefix/bin/show"
  chmod 755 "$stage$prefix/bin/show"
  echo licence >"$stage$prefix/share/doc/show/LICENSE"
  chmod 644 "$stage$prefix/share/doc/show/LICENSE"
  ln -s ../../bin/show "$stage$prefix/libexec/hacks/show"
  mkdir -p "$prefix"
  case "$case_name" in
    folder-kept)
      mkdir -m 700 "$prefix/share"
      echo other >"$prefix/share/other"
      ;;
    file-in-way) echo in-the-way >"$prefix/share" ;;
    folder-in-way) mkdir -p "$prefix/bin/show" ;;
  esac
  before="$(state)"

  status=0
  said="$(install_staged "$stage" "$work/record")" || status=$?
  case "$case_name" in
    file-in-way | folder-in-way)
      [ "$status" -eq 1 ] || fail "status $status, not 1"
      case "$said" in "$prefix/share" | "$prefix/bin/show") ;; *) fail "named \"$said\"" ;; esac
      [ "$(state)" = "$before" ] || fail "the prefix changed: $(state)"
      [ ! -s "$work/record" ] || fail "a record was made: $(cat "$work/record")"
      continue
      ;;
  esac
  [ "$status" -eq 0 ] || fail "status $status ($said)"
  if [ "$case_name" = again ]; then install_staged "$stage" "$work/record" || fail "the second install failed"; fi

  [ "$(stat -c %a "$prefix/bin/show")" = 755 ] || fail "the program's mode is $(stat -c %a "$prefix/bin/show")"
  [ "$(stat -c %a "$prefix/share/doc/show/LICENSE")" = 644 ] || fail "the licence's mode"
  [ "$(cat "$prefix/share/doc/show/LICENSE")" = licence ] || fail "the licence's contents"
  if [ ! -L "$prefix/libexec/hacks/show" ] || [ "$(readlink "$prefix/libexec/hacks/show")" != ../../bin/show ]; then
    fail "the link is not the staged link"
  fi
  {
    echo "$prefix/bin"
    echo "$prefix/bin/show"
    echo "$prefix/libexec"
    echo "$prefix/libexec/hacks"
    echo "$prefix/libexec/hacks/show"
    [ "$case_name" = folder-kept ] || echo "$prefix/share"
    echo "$prefix/share/doc"
    echo "$prefix/share/doc/show"
    echo "$prefix/share/doc/show/LICENSE"
  } | LC_ALL=C sort >"$work/expected"
  LC_ALL=C sort "$work/record" | diff -u "$work/expected" - >"$work/diff" || fail "the record: $(cat "$work/diff")"
  [ "$(sort "$work/record" | uniq -d)" = "" ] || fail "the record names a path twice"
  if [ "$case_name" = folder-kept ]; then
    [ "$(stat -c %a "$prefix/share")" = 700 ] || fail "the folder that was there changed its mode"
  fi

  if [ "$case_name" = file-added ]; then
    echo mine >"$prefix/libexec/hacks/mine"
    chmod 644 "$prefix/libexec/hacks/mine"
    before="$(printf '%s\n' "$before" "d 755 prefix/libexec " "d 755 prefix/libexec/hacks " \
      "f 644 prefix/libexec/hacks/mine " | LC_ALL=C sort)"
  fi
  removed="$(remove_installed "$work/record")"
  [ "$removed" = 3 ] || fail "removed $removed files, not 3"
  [ "$(state)" = "$before" ] || fail "after the removal the prefix is not as before: $(state)"
  [ ! -e "$work/record" ] || fail "the record is left"
done
echo "installed files: every case passed"
