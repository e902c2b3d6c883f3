#!/usr/bin/env bash
# What `cmake --install` puts on a system, installed under /usr into a
# temporary DESTDIR. Usage: install_test.sh CASE BUILD_DIR, with the
# AppStream id in NEWYEAR_APP_ID, the version in NEWYEAR_VERSION and the video
# module's folder under the prefix in NEWYEAR_VIDEO_MODULE_INSTALL_DIR; or
# install_test.sh CASE --installed ROOT for the files a system ROOT holds
# under /usr (the Debian packages' test: desktop-entry and metainfo).
#   tree          every installed file, no more, no fewer; the programs and
#                 the xscreensaver hack link run and give the version; the
#                 installed renderer finds its video module; the man pages
#                 render without a warning (through man, and groff -man -ww
#                 on its own devices) and have their sections
#   desktop-entry desktop-file-validate on every desktop entry: no error, no warning
#   metainfo      appstreamcli validate-tree --no-net: no error, no warning
#   xscreensaver  the settings file is well-formed XML, each entry of its
#                 year list names the year it gives, and the command with
#                 each is one the program accepts
#   russian       with a Russian locale the installed programs (also through
#                 the hack link) give Russian help and errors, and man finds
#                 the Russian pages, which render without a warning
#   all           every case, with the list of installed files (for CI)
set -euo pipefail

usage="usage: install_test.sh CASE BUILD_DIR | install_test.sh CASE --installed ROOT"
case_name="${1:?$usage}"
build="${2:?$usage}"
installed=""
if [ "$build" = --installed ]; then installed="${3:?$usage}"; fi
: "${NEWYEAR_APP_ID:?}" "${NEWYEAR_VERSION:?}"
if [ -z "$installed" ]; then : "${NEWYEAR_VIDEO_MODULE_INSTALL_DIR:?}"; fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL ($case_name): $*" >&2
  exit 1
}

if [ -n "$installed" ]; then
  case "$case_name" in
    desktop-entry | metainfo) ;;
    *) fail "needs a build tree" ;;
  esac
  root="$installed"
else
  root="$work/root"
  DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"
fi
usr="$root/usr"

check_tree() {
  (cd "$root" && find . \( -type f -o -type l \) | sed 's|^\.||' | LC_ALL=C sort) >"$work/installed"
  {
    echo /usr/bin/newyear-render
    echo /usr/bin/newyear-show
    echo "/usr/$NEWYEAR_VIDEO_MODULE_INSTALL_DIR/newyear-video.so"
    echo /usr/libexec/xscreensaver/newyear-show
    echo /usr/share/applications/newyear-show.desktop
    echo /usr/share/doc/newyear-show/LICENSE
    for size in 16 22 24 32 48 64 96 128 256; do echo "/usr/share/icons/hicolor/${size}x$size/apps/newyear-show.png"; done
    echo /usr/share/icons/hicolor/scalable/apps/newyear-show.svg
    echo /usr/share/man/man1/newyear-render.1
    echo /usr/share/man/man6/newyear-show.6
    echo /usr/share/man/ru/man1/newyear-render.1
    echo /usr/share/man/ru/man6/newyear-show.6
    echo /usr/share/locale/ru/LC_MESSAGES/newyear-show.mo
    echo "/usr/share/metainfo/$NEWYEAR_APP_ID.metainfo.xml"
    echo /usr/share/xscreensaver/config/newyear-show.xml
  } | LC_ALL=C sort >"$work/expected"
  diff -u "$work/expected" "$work/installed" >"$work/tree.diff" || fail "installed files differ: $(cat "$work/tree.diff")"

  for program in newyear-show newyear-render; do
    [ "$("$usr/bin/$program" --version)" = "$program $NEWYEAR_VERSION" ] || fail "$program --version"
  done
  local hack="$usr/libexec/xscreensaver/newyear-show"
  [ -L "$hack" ] && [ "$(readlink -f "$hack")" = "$(readlink -f "$usr/bin/newyear-show")" ] ||
    fail "the xscreensaver hack does not lead to the installed program"
  [ "$("$hack" --version)" = "newyear-show $NEWYEAR_VERSION" ] || fail "the hack link does not run the program"
  "$usr/bin/newyear-render" --frames 2 --video "$work/v.mkv" 2>"$work/video.err" ||
    fail "the installed renderer makes no video: $(cat "$work/video.err")"
  [ -s "$work/v.mkv" ] || fail "the installed renderer's video is empty"
  grep -q "MIT License" "$usr/share/doc/newyear-show/LICENSE" || fail "the licence is not MIT's"

  for page in man6/newyear-show.6 man1/newyear-render.1; do
    # groff as it is, on its default device and in ASCII, with every warning on.
    for device in ps ascii; do
      groff -man -ww -z -T"$device" "$usr/share/man/$page" 2>"$work/page.warnings" ||
        fail "$page: groff -T$device failed: $(cat "$work/page.warnings")"
      [ ! -s "$work/page.warnings" ] || fail "$page: groff -T$device warns: $(cat "$work/page.warnings")"
    done
    # A request glued onto the end of a text line is only text.
    if grep -n '.\.S[HS] ' "$usr/share/man/$page" >"$work/glued"; then fail "$page: a heading inside a line: $(cat "$work/glued")"; fi
    groff -man -Tutf8 -P-cbou "$usr/share/man/$page" 2>/dev/null >"$work/page.text"
    for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" "SEE ALSO"; do
      grep -qx "$section" "$work/page.text" || fail "$page has no $section section"
    done
  done
  if command -v man >/dev/null; then
    for page in man6/newyear-show.6 man1/newyear-render.1; do
      LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l -P cat "$usr/share/man/$page" >"$work/page" 2>"$work/page.warnings"
      [ ! -s "$work/page.warnings" ] || fail "$page: $(cat "$work/page.warnings")"
      grep -q "newyear-show $NEWYEAR_VERSION" "$work/page" || fail "$page does not carry the version"
      grep -q "MIT" "$work/page" || fail "$page does not name the licence"
    done
  fi
}

check_desktop_entry() {
  [ -f "$usr/share/applications/newyear-show.desktop" ] || fail "no newyear-show.desktop"
  local entry
  for entry in "$usr"/share/applications/*.desktop; do
    desktop-file-validate "$entry" >"$work/validate" 2>&1 || fail "desktop-file-validate ${entry##*/}: $(cat "$work/validate")"
    [ ! -s "$work/validate" ] || fail "desktop-file-validate ${entry##*/}: $(cat "$work/validate")"
  done
}

check_metainfo() {
  appstreamcli validate-tree --no-net "$usr" >"$work/validate" 2>&1 || fail "appstreamcli: $(cat "$work/validate")"
  if grep -E '^[EW]:' "$work/validate"; then fail "appstreamcli reports errors or warnings"; fi
  # Also on the file alone, which checks it more closely than the tree.
  appstreamcli validate --no-net "$usr/share/metainfo/$NEWYEAR_APP_ID.metainfo.xml" >"$work/validate" 2>&1 ||
    fail "appstreamcli: $(cat "$work/validate")"
  if grep -E '^[EW]:' "$work/validate"; then fail "appstreamcli reports errors or warnings"; fi
}

check_xscreensaver() {
  local config="$usr/share/xscreensaver/config/newyear-show.xml"
  xmllint --noout "$config" 2>"$work/xmllint" || fail "xmllint: $(cat "$work/xmllint")"
  local args
  args="$(xmllint --xpath 'string(/screensaver/command/@arg)' "$config")"
  [ "$(xmllint --xpath 'string(/screensaver/@name)' "$config")" = newyear-show ] || fail "the settings name another hack"
  # Each year the list offers: its words name the year its arguments give
  # (none: the show's own 2000), and the command with them is one the program
  # accepts: without a display it ends with 1 (no display), not 2 (usage).
  local count option label arg_set year status
  count="$(xmllint --xpath 'count(/screensaver/select[@id="year"]/option)' "$config")"
  [ "$count" -ge 3 ] || fail "the year list has $count entries"
  for option in $(seq "$count"); do
    label="$(xmllint --xpath "string(/screensaver/select[@id='year']/option[$option]/@_label)" "$config")"
    arg_set="$(xmllint --xpath "string(/screensaver/select[@id='year']/option[$option]/@arg-set)" "$config")"
    case "$arg_set" in
      "") year=2000 ;;
      "--year next") year="coming year" ;;
      "--year "[0-9][0-9][0-9][0-9]) year="${arg_set#--year }" ;;
      *) fail "the entry \"$label\" gives \"$arg_set\", not a year" ;;
    esac
    [[ "$label" == *"$year"* ]] || fail "the entry \"$label\" gives \"$arg_set\""
    status=0
    read -r -a words <<<"$args $arg_set"
    env -u DISPLAY -u WAYLAND_DISPLAY "$usr/bin/newyear-show" "${words[@]}" >/dev/null 2>"$work/show.err" || status=$?
    [ "$status" -eq 1 ] || fail "newyear-show $args $arg_set: status $status ($(cat "$work/show.err"))"
  done
}

check_russian() {
  # man-db goes by the locale alone: without ru_RU.UTF-8 it is asked with -L ru.
  local russian=(env LANGUAGE=ru LC_ALL=C.UTF-8) language=(-L ru) status
  if locale -a 2>/dev/null | grep -qix 'ru_RU.utf-\?8'; then
    russian=(env LANGUAGE= LC_ALL=ru_RU.UTF-8)
    language=()
  fi
  for program in "$usr/bin/newyear-render" "$usr/bin/newyear-show" "$usr/libexec/xscreensaver/newyear-show"; do
    (cd / && "${russian[@]}" "$program" --help) >"$work/help" || fail "$program --help"
    grep -q "^Использование: newyear-" "$work/help" || fail "$program --help is not Russian: $(cat "$work/help")"
    status=0
    (cd / && "${russian[@]}" "$program" --no-such-option) 2>"$work/err" || status=$?
    [ "$status" -eq 2 ] && grep -q "неизвестный параметр или лишний аргумент: --no-such-option (см. --help)" "$work/err" ||
      fail "$program gives no Russian usage error (status $status): $(cat "$work/err")"
  done
  if command -v man >/dev/null; then
    for page in newyear-show newyear-render; do
      MANPATH="$usr/share/man" MANWIDTH=80 "${russian[@]}" man "${language[@]}" --warnings -P cat "$page" >"$work/page" 2>"$work/page.warnings" ||
        fail "man ${language[*]} $page: $(cat "$work/page.warnings")"
      [ ! -s "$work/page.warnings" ] || fail "the Russian $page page: $(cat "$work/page.warnings")"
      grep -qx "ИМЯ" "$work/page" && grep -q "С новым годом\|новогоднее" "$work/page" ||
        fail "man ${language[*]} $page did not show the Russian page: $(head -5 "$work/page")"
      grep -q "newyear-show $NEWYEAR_VERSION" "$work/page" || fail "the Russian $page page does not carry the version"
    done
  fi
}

case "$case_name" in
  tree) check_tree ;;
  desktop-entry) check_desktop_entry ;;
  metainfo) check_metainfo ;;
  xscreensaver) check_xscreensaver ;;
  russian) check_russian ;;
  all)
    echo "installed under /usr:"
    (cd "$root" && find . \( -type f -o -type l \) | sed 's|^\.|  |' | LC_ALL=C sort)
    check_tree
    check_desktop_entry
    check_metainfo
    check_xscreensaver
    check_russian
    ;;
  *) fail "unknown case" ;;
esac
echo "PASS ($case_name)"
