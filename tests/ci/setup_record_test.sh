#!/usr/bin/env bash
# scripts/setup's record of the packages it installed, with dpkg-query and
# apt-get played by fakes over a list of installed packages: only what was
# not there before is recorded (also when apt fails half-way), records add
# up over runs, and --remove purges exactly the recorded packages, removes
# the files scripts/install noted (and the folders it made, when empty) and
# takes the records and the npm folders away.
set -euo pipefail
project="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "setup_record_test: $*" >&2; exit 1; }

tree="$work/tree"
mkdir -p "$tree/scripts/lib" "$tree/scripts/setup.d" "$tree/bin"
cp "$project/scripts/setup" "$tree/scripts/"
cp "$project/scripts/lib/apt.sh" "$project/scripts/lib/installed-files.sh" "$tree/scripts/lib/"
printf '[show]\nalpha\nbeta\n[test]\ngamma\n' >"$tree/scripts/packages.txt"
state="$work/installed"   # the fake system's installed packages
printf 'beta\nlibc6:amd64\n' >"$state"
export FAKE_STATE="$state" FAKE_LOG="$work/apt.log"

# dpkg-query -W, with -f of a package's status or of every package's abbreviated status and name.
cat >"$tree/bin/dpkg-query" <<'SH'
#!/usr/bin/env bash
format="$2" package="${3:-}"
if [ -n "$package" ]; then
  grep -qx "$package" "$FAKE_STATE" && printf 'install ok installed' && exit 0
  exit 1
fi
case "$format" in *Status-Abbrev*) sed 's/^/ii  /' "$FAKE_STATE" ;; esac
SH
# apt-get update | install ... PACKAGES | purge PACKAGES; a package named "broken" fails the install
# after the ones before it (and their dependency, dep-of-NAME) are in.
cat >"$tree/bin/apt-get" <<'SH'
#!/usr/bin/env bash
echo "$*" >>"$FAKE_LOG"
command="$1"; shift
case "$command" in
  update) exit 0 ;;
  install)
    for p in "$@"; do
      case "$p" in -*) continue ;; broken) exit 100 ;; esac
      printf '%s\ndep-of-%s\n' "$p" "$p" >>"$FAKE_STATE"
    done ;;
  purge)
    for p in "$@"; do grep -vx "$p" "$FAKE_STATE" >"$FAKE_STATE.new" || true; mv "$FAKE_STATE.new" "$FAKE_STATE"; done ;;
esac
SH
chmod +x "$tree/bin/"*
export PATH="$tree/bin:$PATH"
record="$tree/build-setup/installed-packages.txt"
cd "$tree"

[ "$(bash scripts/setup --show --list)" = alpha ] || fail "--show --list should name alpha alone"
[ -z "$(bash scripts/setup --installed)" ] || fail "--installed before any install should print nothing"
# Not root: the fake apt-get runs through sudo, which this test has not; play it with env.
if [ "$(id -u)" -ne 0 ]; then printf '#!/bin/sh\nexec "$@"\n' >bin/sudo; chmod +x bin/sudo; fi

bash scripts/setup --show >/dev/null
[ "$(cat "$record")" = "$(printf 'alpha\ndep-of-alpha')" ] || fail "after --show the record is: $(cat "$record")"

printf '[show]\nalpha\n[test]\ngamma\nbroken\n' >scripts/packages.txt
if bash scripts/setup >/dev/null 2>&1; then fail "a failing apt-get install should fail setup"; fi
[ "$(cat "$record")" = "$(printf 'alpha\ndep-of-alpha\ndep-of-gamma\ngamma')" ] ||
  fail "what a failed install put in should be recorded too: $(cat "$record")"

mkdir -p src/backends/web/node_modules tests/backends/web/node_modules build-setup/npm-cache
# What scripts/install would have noted: a folder it made, with a file and a link.
installed="$work/usr"
mkdir -p "$installed/share/show"
echo file >"$installed/share/show/file"
ln -s file "$installed/share/show/link"
printf '%s\n' "$installed/share" "$installed/share/show" "$installed/share/show/file" "$installed/share/show/link" \
  >build-setup/installed-files.txt
bash scripts/setup --remove >/dev/null
[ ! -e "$installed/share" ] || fail "--remove should take away what scripts/install noted: $(find "$installed")"
[ -d "$installed" ] || fail "--remove should leave the folders scripts/install did not make"
grep -qx 'purge alpha dep-of-alpha dep-of-gamma gamma' "$FAKE_LOG" || fail "--remove should purge the four recorded: $(cat "$FAKE_LOG")"
[ "$(cat "$state")" = "$(printf 'beta\nlibc6:amd64')" ] || fail "after --remove the system should be as before: $(cat "$state")"
for gone in build-setup src/backends/web/node_modules tests/backends/web/node_modules; do
  [ ! -e "$gone" ] || fail "--remove should take $gone away"
done
bash scripts/setup --remove | grep -q 'no Debian package' || fail "a second --remove should say there is nothing"
if bash scripts/setup --show --web 2>/dev/null; then fail "--show with --web should be a usage error"; fi
echo "setup_record_test: passed"
