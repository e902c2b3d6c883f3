#!/usr/bin/env bash
# The Debian packages as a user gets them. scripts/package builds and lints
# them, run as a user runs it on a fresh machine: in a fresh Debian 12 root
# with the network and nothing installed but git, so that what it misses
# installing fails here and not on a user's machine; then they are
# installed with `apt-get install ./….deb` into another fresh Debian 12 root (debootstrap minbase from the mirror the host's apt uses,
# cached between runs, a copy per run) and tried there: newyear-render writes
# the reference frames and a valid GIF; the desktop entry's command shows the
# show's frames under Xvfb and ends on a key with 0; every manual page opens
# with man, the Russian ones too, and the programs speak Russian with
# LANGUAGE=ru; the desktop entry and the metainfo pass the installed tree's
# checks (tests/install); the web page's
# files are in place. Then `apt-get purge` (and autoremove of what the
# packages pulled in) must leave no file behind. Last, the source package is
# built again in a copy of the root that has only its build dependencies,
# without network.
#
# Needs root (debootstrap, chroot, mounts): skipped otherwise.
# Cache: ${XDG_CACHE_HOME:-$HOME/.cache}/newyear-show/ (the roots, the fresh
# one, the one with the test tools and the one with the build dependencies,
# rebuilt after a week or when their recipe changes, and apt's downloaded
# packages).
set -euo pipefail
script="$(readlink -f "$0")"
cd "$(dirname "$script")/../.."

if [ "$(id -u)" -ne 0 ]; then
  echo "package: SKIPPED: the install test needs root (debootstrap, chroot, mount);" \
    "scripts/package builds and lints the packages without it"
  exit 0
fi

# Every mount of this job lives in its own mount namespace, so that none can
# outlast the job or show on the host, even if the job is killed.
if [ "${NEWYEAR_PACKAGE_NAMESPACE:-}" != "$$" ]; then
  exec unshare --mount --propagation private env NEWYEAR_PACKAGE_NAMESPACE="$$" bash "$script" "$@"
fi

out=build-package
cache="${XDG_CACHE_HOME:-$HOME/.cache}/newyear-show"
base="$cache/debian12-root"
fresh="$cache/debian12-fresh-root"
archives="$cache/apt-archives"
max_age_days=7
# What the checks run inside the root; the packages themselves bring the rest.
root_tools=(xvfb xauth xdotool man-db)
# Host tools: ImageMagick reads the GIF and the screen; desktop-file-validate
# and appstreamcli check the desktop entry and the metainfo.
for tool in debootstrap identify convert desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "package: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done

# shellcheck source=scripts/lib/chroot.sh
. scripts/lib/chroot.sh
run=""
cleanup() {
  local status=$?
  chroot_release "$run"
  if [ -n "$run" ]; then rm -rf "$run"; fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() { echo "package: FAIL: $*" >&2; exit 1; }

# Debian's own suites in the host's apt sources ("URI SUITE"), so that the
# root gets the same mirror and the same package versions as the build.
mapfile -t suites < <(apt-cache policy | awk '
  $1 ~ /^[0-9]+$/ && $2 ~ /^[a-z]+:\/\// && $NF == "Packages" { uri = $2; split($3, s, "/"); suite = s[1]; next }
  /^ *release / { if (uri != "" && $0 ~ /o=Debian,/ && suite ~ /^bookworm/) print uri, suite; uri = "" }' | sort -u)
mirror=""
for s in "${suites[@]}"; do
  if [ "${s#* }" = bookworm ]; then mirror="${s% *}"; fi
done
if [ -z "$mirror" ]; then
  mirror=http://deb.debian.org/debian
  suites=("$mirror bookworm")
fi
recipe="$(printf 'debootstrap --variant=minbase bookworm %s\n' "$mirror"
  printf 'deb %s main\n' "${suites[@]}"
  printf 'tools %s\n' "${root_tools[*]}")"

# The cached root: built once, then reused until it is a week old or its
# recipe changes; replaced in one step, so an interrupted build leaves the old one.
if [ -f "$base.recipe" ] && [ "$(cat "$base.recipe")" = "$recipe" ] &&
  [ -n "$(find "$base.recipe" -mtime -"$max_age_days")" ] && [ -d "$base" ] && [ -d "$fresh" ]; then
  echo "package: cached Debian 12 root $base (from $(date -r "$base.recipe" '+%F %R'))"
else
  echo "package: building the Debian 12 root $base from $mirror"
  mkdir -p "$cache/debootstrap-debs"
  rm -rf "$base.new"
  debootstrap --variant=minbase --cache-dir="$cache/debootstrap-debs" bookworm "$base.new" "$mirror" \
    >"$cache/debootstrap.log" 2>&1 || { tail -n 20 "$cache/debootstrap.log" >&2; fail "debootstrap failed"; }
  printf 'deb %s main\n' "${suites[@]}" >"$base.new/etc/apt/sources.list"
  # No service starts inside the root.
  printf '#!/bin/sh\nexit 101\n' >"$base.new/usr/sbin/policy-rc.d"
  chmod 755 "$base.new/usr/sbin/policy-rc.d"
  rm -rf "$fresh.new"
  cp -a "$base.new" "$fresh.new"
  mount_root "$base.new" "$archives"
  in_root "$base.new" apt-get update -q >/dev/null
  in_root "$base.new" apt-get install -y -q --no-install-recommends "${root_tools[@]}" >"$cache/root-tools.log" 2>&1 ||
    { tail -n 20 "$cache/root-tools.log" >&2; fail "could not install ${root_tools[*]} in the root"; }
  in_root "$base.new" useradd --create-home --shell /bin/bash tester
  unmount_root "$base.new"
  rm -rf "$base" "$fresh"
  mv "$fresh.new" "$fresh"
  mv "$base.new" "$base"
  printf '%s\n' "$recipe" >"$base.recipe"
fi
run="$(mktemp -d "${TMPDIR:-/tmp}/newyear-package.XXXXXX")"

# The packages, built by scripts/package from a copy of this checkout (the
# files git tracks, as they are now) in a copy of the fresh root, as root
# with the network: it installs what it needs itself. Without the package's
# own tests: the build root below runs them, from the same source package.
echo "package: scripts/package in a fresh Debian 12 root (log: $out/package-root.log)"
package_root="$run/package-root"
cp -a "$fresh" "$package_root"
cp -L /etc/resolv.conf "$package_root/etc/resolv.conf"
mount_root "$package_root" "$archives"
# The host's own certificate authorities (a proxy's, say) for npm's downloads, as a machine's owner adds them.
node_ca=()
if [ -n "${NODE_EXTRA_CA_CERTS:-}" ] && [ -f "$NODE_EXTRA_CA_CERTS" ]; then
  cp "$NODE_EXTRA_CA_CERTS" "$package_root/tmp/extra-ca.crt"
  node_ca=(NODE_EXTRA_CA_CERTS=/tmp/extra-ca.crt)
fi
bash scripts/lib/tracked-copy.sh "$package_root/tmp/checkout"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
rm -f "$out"/newyear-show*_* "$out"/build.log "$out"/lintian.log
# A checkout has git; the clean copy is the files its index names.
if ! { in_root "$package_root" apt-get update -q &&
  in_root "$package_root" apt-get install -y -q --no-install-recommends git &&
  in_root "$package_root" sh -c 'cd /tmp/checkout && git init -q && git add -A' &&
  in_root "$package_root" env "${node_ca[@]}" DEB_BUILD_OPTIONS=nocheck NEWYEAR_JOBS="${NEWYEAR_JOBS:-$(nproc)}" \
    bash /tmp/checkout/scripts/package /tmp/out; } >"$out/package-root.log" 2>&1; then
  tail -n 40 "$out/package-root.log" >&2
  fail "scripts/package failed in a fresh Debian 12 root"
fi
cp "$package_root"/tmp/out/* "$out/"
unmount_root "$package_root"
rm -rf "$package_root"
sed -n '/^package: lintian/,$p' "$out/package-root.log"
debs=("$out"/newyear-show_*.deb "$out"/newyear-show-video_*.deb "$out"/newyear-show-web_*.deb)
for deb in "${debs[@]}"; do [ -f "$deb" ] || fail "no package $deb"; done
# FFmpeg is linked by the video module alone, which newyear-show-video holds:
# dpkg-shlibdeps must find it there, and newyear-show must not bring it.
depends="$(dpkg-deb -f "${debs[0]}" Depends)"
video_depends="$(dpkg-deb -f "${debs[1]}" Depends)"
for library in libavcodec libavformat libavutil; do
  if grep -q "$library" <<<"$depends"; then fail "newyear-show depends on $library: $depends"; fi
  grep -q "${library}[0-9]" <<<"$video_depends" || fail "newyear-show-video does not depend on $library: $video_depends"
done
grep -q "newyear-show (= $(dpkg-deb -f "${debs[0]}" Version))" <<<"$video_depends" ||
  fail "newyear-show-video does not depend on its own newyear-show: $video_depends"
grep -qw newyear-show-video <<<"$(dpkg-deb -f "${debs[0]}" Recommends)" || fail "newyear-show does not recommend newyear-show-video"
# The whole listing first: grep -q would stop reading early, and the broken pipe fail dpkg-deb.
contents=$(dpkg-deb -c "${debs[0]}")
video_contents=$(dpkg-deb -c "${debs[1]}")
if grep -q 'newyear-video\.so$' <<<"$contents"; then fail "newyear-show holds the video module"; fi
grep -q '/newyear-show/newyear-video\.so$' <<<"$video_contents" || fail "newyear-show-video holds no video module"
if [ -n "$(ls "$out"/*-dbgsym_*.deb 2>/dev/null)" ]; then fail "a -dbgsym package was made"; fi

# The frame matcher and the frames' watcher of the window tests, from this
# checkout: those of build/ where scripts/test has configured it (brought up
# to date), else built here.
tools="$out/tools"
if [ -f build/CMakeCache.txt ] && grep -q '^NEWYEAR_BUILD_TESTS:BOOL=ON$' build/CMakeCache.txt; then tools=build; fi
if ! { { [ "$tools" = build ] || cmake -S . -B "$tools" -DCMAKE_BUILD_TYPE=Release -DNEWYEAR_BUILD_BENCHMARKS=OFF; } &&
  cmake --build "$tools" -j "$(nproc)" --target newyear_sdl_match_frame newyear_sdl_watch_presents; } >"$out/tools.log" 2>&1; then
  tail -n 20 "$out/tools.log" >&2
  fail "could not build the frame matcher"
fi
match_frame="$tools/tests/backends/desktop/newyear_sdl_match_frame"
presents_watcher="$tools/tests/backends/desktop/newyear_sdl_watch_presents"

root="$run/root"
cp -a "$base" "$root"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
mount_root "$root" "$archives"
mkdir -p "$root/tmp/pkg" "$root/tmp/t"
chmod 1777 "$root/tmp/t"
cp "${debs[@]}" "$root/tmp/pkg/"
in_root "$root" apt-get update -q >/dev/null

# The root's files and packages, as a snapshot to compare with after the purge.
# Left out: kernel and run-time folders, temporary files, apt's and man's
# caches and logs, dpkg's backups of its own state and its table of
# permission overrides (which a dependency's maintainer script, dbus's, creates
# and leaves empty), and the test user's home (what the programs write there
# belongs to the user, not to the package).
snapshot() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./sys -o -path ./run -o -path ./tmp \
    -o -path ./var/cache -o -path ./var/log -o -path ./var/lib/apt/lists -o -path ./home/tester \
    -o -path './var/lib/dpkg/*-old' -o -path ./var/lib/dpkg/statoverride \) -prune -o -print | sort)
}
# shellcheck disable=SC2016 # dpkg-query's own field syntax
packages() { in_root "$root" dpkg-query -W -f='${Package}\n' | sort; }
snapshot >"$run/files-before"
packages >"$run/packages-before"

# newyear-show alone first, as a user installs it from its file (apt cannot
# reach the package it recommends there): the show without FFmpeg, and
# --video refused in one line naming the package that brings it.
echo "package: apt-get install ${debs[0]##*/}"
in_root "$root" sh -c "cd /tmp/pkg && apt-get install -y -q ./${debs[0]##*/}" >"$run/install.log" 2>&1 ||
  { tail -n 30 "$run/install.log" >&2; fail "apt-get install ${debs[0]##*/} failed"; }
packages >"$run/packages-lean"
lean="$(comm -13 "$run/packages-before" "$run/packages-lean" | grep -vx newyear-show || true)"
if grep -q '^libav' <<<"$lean"; then fail "newyear-show alone pulled in FFmpeg: $(grep '^libav' <<<"$lean" | tr '\n' ' ')"; fi
echo "package: newyear-show alone: $(grep -c . <<<"$lean") packages more; $(grep -E '^(Need to get|After this)' "$run/install.log" | tr '\n' ' ')"
status=0
in_root "$root" newyear-render --frames 2 --video /tmp/t/lean.mkv 2>"$run/lean.err" || status=$?
if [ "$status" -ne 1 ] || [ "$(wc -l <"$run/lean.err")" -ne 1 ] || ! grep -q newyear-show-video "$run/lean.err"; then
  fail "newyear-render --video without its module: status $status, $(cat "$run/lean.err")"
fi
echo "package: newyear-render --video without newyear-show-video: $(cat "$run/lean.err")"

names=("${debs[@]##*/}")
echo "package: apt-get install ${names[*]:1}"
in_root "$root" sh -c "cd /tmp/pkg && apt-get install -y -q $(printf './%s ' "${names[@]:1}")" >>"$run/install.log" 2>&1 ||
  { tail -n 30 "$run/install.log" >&2; fail "apt-get install failed"; }
packages >"$run/packages-installed"
pulled="$(comm -13 "$run/packages-before" "$run/packages-installed" | grep -vx -e newyear-show -e newyear-show-video -e newyear-show-web || true)"
echo "package: pulled in: $(echo "$pulled" | tr '\n' ' ')"
# Only what the programs need at run time: nothing of the build.
build_deps="$(awk '/^[A-Za-z-]+:/ { build = ($1 ~ /^Build-Depends/) }
  build && /^ / { split($1, name, /[,(<]/); print name[1] }' debian/control)"
for p in $pulled; do
  case "$p" in *-dev) fail "apt pulled in the development package $p" ;; esac
  if grep -qx "$p" <<<"$build_deps"; then fail "apt pulled in the build dependency $p"; fi
done

# The files of both packages, as dpkg lists them.
in_root "$root" dpkg -L newyear-show newyear-show-video newyear-show-web | sort -u >"$run/package-files"

# newyear-render: the reference frames, byte for byte (as many as the window
# test below needs).
rendered=600
in_root "$root" newyear-render --frames "$rendered" --raw /tmp/t/frames.raw
references=(tests/data/reference-frames-*.sha256)
reference="${references[0]}"
[ -f "$reference" ] || fail "no reference frame hashes in tests/data"
split -b 64000 -d -a 4 --numeric-suffixes=1 "$root/tmp/t/frames.raw" "$run/frame-"
compared=0
while read -r number hash; do
  ((number <= rendered)) || break
  have="$(sha256sum <"$(printf '%s/frame-%04d' "$run" "$number")")"
  [ "${have%% *}" = "$hash" ] || fail "newyear-render's frame $number is not the reference frame"
  compared=$((compared + 1))
done <"$reference"
((compared == rendered)) || fail "only $compared frames compared with $reference"
rm -f "$run"/frame-*
echo "package: newyear-render: frames 1..$compared equal the reference frames"

# newyear-render --gif: one show cycle as a GIF that a decoder reads whole.
in_root "$root" runuser -u tester -- env HOME=/home/tester newyear-render --gif /tmp/t/greeting.gif
[ "$(head -c 6 "$root/tmp/t/greeting.gif")" = GIF89a ] || fail "greeting.gif does not start as a GIF89a"
identify -format '%W %H\n' "$root/tmp/t/greeting.gif" >"$run/gif-frames" 2>"$run/gif-errors" ||
  fail "ImageMagick cannot read greeting.gif: $(cat "$run/gif-errors")"
[ ! -s "$run/gif-errors" ] || fail "ImageMagick reports on greeting.gif: $(cat "$run/gif-errors")"
gif_frames="$(wc -l <"$run/gif-frames")"
[ "$gif_frames" -eq 235 ] || fail "greeting.gif has $gif_frames frames, not one show cycle (235)"
[ "$(sort -u "$run/gif-frames" | wc -l)" -eq 1 ] || fail "greeting.gif's frames differ in size"
echo "package: newyear-render --gif: $gif_frames frames of $(head -n 1 "$run/gif-frames" | tr ' ' x)"

# newyear-render --video, where the renderer writes videos: each container's
# encoder is there at run time, through the libraries apt pulled in.
render_help=$(in_root "$root" newyear-render --help)
if grep -q -- '--video' <<<"$render_help"; then
  command -v ffprobe >/dev/null || fail "ffprobe is missing (scripts/setup installs ffmpeg)"
  for video in greeting.mp4 greeting.webm greeting.mkv; do
    in_root "$root" runuser -u tester -- env HOME=/home/tester newyear-render --frames 30 --video "/tmp/t/$video" ||
      fail "newyear-render --video $video failed"
    count="$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
      -of csv=p=0 "$root/tmp/t/$video")"
    [ "$count" = 30 ] || fail "$video holds $count frames, not 30"
  done
  echo "package: newyear-render --video: MP4, WebM and Matroska of 30 frames each"
fi

# newyear-show, started by the desktop entry's command as a user would, under
# Xvfb (its screen kept in a file that the host reads); a key ends it. The
# entry greets the coming year, so the window is matched to that year's frames.
in_root "$root" newyear-render --year next --frames "$rendered" --raw /tmp/t/frames-next.raw
mapfile -t desktop_files < <(grep '^/usr/share/applications/.*\.desktop$' "$run/package-files")
[ "${#desktop_files[@]}" -ge 1 ] || fail "no desktop entry installed"
install -m 755 tests/package/window_in_root.sh "$root/tmp/t/window.sh"
install -m 755 "$presents_watcher" "$root/tmp/t/watch-presents"  # its libraries come with xdotool's
# Its own network namespace: no display number of the host can collide.
# shellcheck disable=SC2016 # expanded by the inner shell
unshare --net chroot "$root" runuser -u tester -- env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/games \
  HOME=/home/tester LANG=C.UTF-8 sh -c 'mkdir -p /tmp/fb &&
    timeout 300 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -fbdir /tmp/fb" /tmp/t/window.sh "$1"' \
  sh "${desktop_files[0]}" >"$run/window.log" 2>&1 || fail "the window test failed: $(cat "$run/window.log")"
# shellcheck disable=SC1091
. "$root/tmp/t/geometry"
# A picture of the show's palette in its letterbox that is no rendered frame
# is taken where the show was held up (the window tests' held_up).
# shellcheck source=tests/backends/desktop/x_display.sh
. tests/backends/desktop/x_display.sh
NEWYEAR_MATCH_FRAME="$match_frame"
frames_seen=()
for shot in first second; do
  matched=""
  for copy in 1 2 3; do
    convert "xwd:$root/tmp/t/$shot-$copy.xwd" -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage -strip -depth 8 "ppm:$run/$shot.ppm"
    status=0
    match_shot "$run/$shot.ppm" "$root/tmp/t/frames-next.raw" "$run/$shot.match" "$root/tmp/t/presents" || status=$?
    if [ "$status" = 0 ]; then
      matched="$frame"
      break
    fi
    if [ "$status" = 3 ]; then
      matched=held
      echo "package: the window's $shot picture is no rendered frame; $held_note"
      break
    fi
  done
  [ -n "$matched" ] || fail "the window's $shot picture is no frame of the show: $(cat "$run/$shot.match")"
  frames_seen+=("$matched")
done
[ "${frames_seen[0]}" = held ] || [ "${frames_seen[1]}" = held ] || ((frames_seen[1] > frames_seen[0])) ||
  fail "the show stood still: frames ${frames_seen[*]}"
[ "$(cat "$root/tmp/t/status")" = 0 ] || fail "newyear-show ended with status $(cat "$root/tmp/t/status") after a key"
if [ -s "$root/tmp/t/show.err" ]; then fail "newyear-show wrote: $(cat "$root/tmp/t/show.err")"; fi
echo "package: ${desktop_files[0]##*/} Exec: a ${WIDTH}x$HEIGHT window showing frames ${frames_seen[*]}, status 0 after a key"

# Every manual page, through man, with groff's warnings on.
pages=0
while read -r page; do
  name="${page##*/}"
  name="${name%.gz}"
  section="${name##*.}"
  name="${name%.*}"
  in_root "$root" env MANWIDTH=80 man --warnings "$section" "$name" >"$run/man.txt" 2>"$run/man.err" ||
    fail "man $section $name failed: $(cat "$run/man.err")"
  [ ! -s "$run/man.err" ] || fail "man $section $name warns: $(cat "$run/man.err")"
  grep -q '^NAME' "$run/man.txt" || fail "man $section $name shows no NAME section"
  pages=$((pages + 1))
done < <(grep '^/usr/share/man/man[1-9]/.*\.[1-9]\(\.gz\)\?$' "$run/package-files")
[ "$pages" -ge 2 ] || fail "only $pages manual pages installed"
echo "package: man: $pages manual pages open without a warning"

# In Russian: the translated pages (asked for with -L, as the root has no
# Russian locale, in UTF-8) and the programs' help and refusals.
russian_pages=0
while read -r page; do
  name="${page##*/}"
  name="${name%.gz}"
  section="${name##*.}"
  name="${name%.*}"
  in_root "$root" env LC_ALL=C.UTF-8 MANWIDTH=80 man -L ru --warnings "$section" "$name" >"$run/man.txt" 2>"$run/man.err" ||
    fail "man -L ru $section $name failed: $(cat "$run/man.err")"
  [ ! -s "$run/man.err" ] || fail "man -L ru $section $name warns: $(cat "$run/man.err")"
  grep -q '^ИМЯ' "$run/man.txt" || fail "man -L ru $section $name shows no ИМЯ section"
  russian_pages=$((russian_pages + 1))
done < <(grep '^/usr/share/man/ru/man[1-9]/.*\.[1-9]\(\.gz\)\?$' "$run/package-files")
[ "$russian_pages" -eq "$pages" ] || fail "$russian_pages Russian manual pages for $pages English ones"
for program in newyear-render newyear-show; do
  in_root "$root" env LANGUAGE=ru LC_ALL=C.UTF-8 "$program" --help >"$run/help.txt" 2>&1 ||
    fail "$program --help in Russian failed: $(cat "$run/help.txt")"
  grep -q "^Использование: $program" "$run/help.txt" || fail "$program --help is not Russian: $(head -3 "$run/help.txt")"
done
echo "package: ru: $russian_pages Russian manual pages open without a warning; the programs' help is Russian"

# Every link the packages install points to a file they install (the
# screensaver's hack, for one).
links=0
mapfile -t package_files <"$run/package-files"
for f in "${package_files[@]}"; do
  [ -L "$root$f" ] || continue
  target="$(in_root "$root" readlink -f "$f")"
  grep -qx "$target" "$run/package-files" || fail "$f points to $target, which the packages do not install"
  links=$((links + 1))
done
echo "package: links: $links, each to a file of the packages"

# The desktop entries and the AppStream metainfo, checked as the installed
# tree's test checks them (this machine's desktop-file-validate and appstreamcli).
mapfile -t metainfos < <(grep '^/usr/share/metainfo/.*\.metainfo\.xml$' "$run/package-files")
[ "${#metainfos[@]}" -eq 1 ] || fail "not one AppStream metainfo file installed: ${metainfos[*]}"
app_id="${metainfos[0]##*/}"
app_id="${app_id%.metainfo.xml}"
for check in desktop-entry metainfo; do
  NEWYEAR_APP_ID="$app_id" NEWYEAR_VERSION="$(dpkg-deb -f "${debs[0]}" Version)" \
    bash tests/install/install_test.sh "$check" --installed "$root" >"$run/$check.log" 2>&1 ||
    fail "the installed $check: $(cat "$run/$check.log")"
done
echo "package: desktop-file-validate and appstreamcli: ${desktop_files[*]##*/} and ${metainfos[0]##*/} clean"

# The web page: the static site in place, its WebAssembly module whole.
web=/usr/share/newyear-show/web
for f in index.html newyear.js newyear.wasm; do
  grep -qx "$web/$f" "$run/package-files" || fail "newyear-show-web lacks $web/$f"
done
[ "$(head -c 4 "$root$web/newyear.wasm" | od -An -tx1 | tr -d ' ')" = 0061736d ] || fail "newyear.wasm is no WebAssembly module"
grep -q 'newyear.js' "$root$web/index.html" || fail "index.html does not load newyear.js"
echo "package: newyear-show-web: $web with index.html, newyear.js, newyear.wasm"

# Purge, and remove what the packages pulled in: the root is as before.
in_root "$root" apt-get purge -y -q newyear-show newyear-show-video newyear-show-web >"$run/purge.log" 2>&1 ||
  { cat "$run/purge.log" >&2; fail "apt-get purge failed"; }
# What the install pulled in goes too, also where a package of the root only
# recommends it (libglib2.0-0, which the root's tools need, recommends
# shared-mime-info, which the show's libraries depend on); the root's own
# tools were installed without recommends, so nothing of theirs hangs on one.
in_root "$root" apt-get autoremove --purge -y -q -o APT::AutoRemove::RecommendsImportant=false \
  >>"$run/purge.log" 2>&1 ||
  { cat "$run/purge.log" >&2; fail "apt-get autoremove failed"; }
left=()
while read -r f; do
  if [ -e "$root$f" ] && [ ! -d "$root$f" ]; then left+=("$f"); fi
done <"$run/package-files"
((${#left[@]} == 0)) || fail "files of the packages left after the purge: ${left[*]}"
packages >"$run/packages-after"
diff -u "$run/packages-before" "$run/packages-after" >"$run/packages.diff" ||
  fail "the purge did not restore the root's packages: $(cat "$run/packages.diff")"
snapshot >"$run/files-after"
diff -u "$run/files-before" "$run/files-after" >"$run/files.diff" ||
  fail "the root's files differ after the purge:
$(grep '^[-+][^-+]' "$run/files.diff")"
echo "package: apt-get purge: no file of the packages left, the root as before ($(wc -l <"$run/files-before") paths)"

# The source package built where only its declared build dependencies are
# installed, without network, as an unprivileged user: the build dependencies
# are complete, and the web page needs nothing from the network. Its packages
# must hold the same files and dependencies as those built on this machine. The root with the
# build dependencies is cached like the other one.
build_base="$cache/debian12-build-root"
build_deps_fields="$(awk '/^[A-Za-z-]+:/ { build = ($1 ~ /^Build-Depends/) } build' debian/control)"
build_recipe="$(printf '%s\n' "$recipe" "$build_deps_fields")"
dsc="$(ls "$out"/newyear-show_*.dsc)"
mkdir -p "$run/build-root.src"
cp "$dsc" "$out"/newyear-show_*.tar.* "$run/build-root.src/"
if [ -f "$build_base.recipe" ] && [ "$(cat "$build_base.recipe")" = "$build_recipe" ] &&
  [ "$build_base.recipe" -nt "$base.recipe" ] && [ -d "$build_base" ]; then
  echo "package: cached build root $build_base"
else
  echo "package: installing the build dependencies into $build_base"
  rm -rf "$build_base.new"
  cp -a "$base" "$build_base.new"
  cp -L /etc/resolv.conf "$build_base.new/etc/resolv.conf"
  mount_root "$build_base.new" "$archives"
  cp -r "$run/build-root.src" "$build_base.new/tmp/src"
  in_root "$build_base.new" apt-get update -q >/dev/null
  in_root "$build_base.new" sh -c "apt-get build-dep -y -q --no-install-recommends /tmp/src/${dsc##*/} && apt-get clean" \
    >"$cache/build-deps.log" 2>&1 || { tail -n 20 "$cache/build-deps.log" >&2; fail "apt-get build-dep failed"; }
  rm -rf "$build_base.new/tmp/src"
  unmount_root "$build_base.new"
  rm -rf "$build_base"
  mv "$build_base.new" "$build_base"
  printf '%s\n' "$build_recipe" >"$build_base.recipe"
fi
build_root="$run/build-root"
cp -a "$build_base" "$build_root"
mount_root "$build_root" "$archives"
mv "$run/build-root.src" "$build_root/tmp/src"
chown -R tester: "$build_root/tmp/src" 2>/dev/null || in_root "$build_root" chown -R tester: /tmp/src
echo "package: dpkg-buildpackage -b in the build root, without network (log: $out/build-root.log)"
# A network of its own with only the loopback up, as on a build daemon: the
# page server's test talks to itself on 127.0.0.1, nothing reaches further.
# shellcheck disable=SC2016 # expanded by the inner shells
if ! unshare --net sh -c 'ip link set lo up && exec chroot "$0" runuser -u tester -- env -i PATH=/usr/bin:/bin \
  HOME=/home/tester LANG=C.UTF-8 sh -c '"'"'cd /tmp/src && dpkg-source -x "$1" build && cd build &&
  dpkg-buildpackage -us -uc -b -J"$2"'"'"' sh "$1" "$2"' "$build_root" "${dsc##*/}" "${NEWYEAR_JOBS:-$(nproc)}" \
  >"$out/build-root.log" 2>&1; then
  tail -n 40 "$out/build-root.log" >&2
  fail "the source package does not build with only its build dependencies installed"
fi
for deb in "${debs[@]}"; do
  name="${deb##*/}"
  [ -f "$build_root/tmp/src/$name" ] || fail "the build root made no $name"
  if ! diff <(dpkg-deb -c "$deb" | awk '{print $1, $NF}') \
    <(dpkg-deb -c "$build_root/tmp/src/$name" | awk '{print $1, $NF}') >"$run/contents.diff"; then
    fail "$name from the build root holds other files: $(cat "$run/contents.diff")"
  fi
  [ "$(dpkg-deb -f "$deb" Depends)" = "$(dpkg-deb -f "$build_root/tmp/src/$name" Depends)" ] ||
    fail "$name from the build root depends on other packages: $(dpkg-deb -f "$build_root/tmp/src/$name" Depends)"
done
echo "package: the build root's packages hold the same files and dependencies: ${debs[*]##*/}"
echo "package: passed"
