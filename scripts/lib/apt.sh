# shellcheck shell=bash
# Sourced by the scripts that install Debian packages; run from the
# project's folder.

# Every package these scripts install (with the dependencies apt brings) is
# added to this file, one a line, so that scripts/setup --remove can take
# away exactly those again and nothing that was there before.
readonly setup_record="build-setup/installed-packages.txt"
# And every file, link and new folder scripts/install put on the system.
readonly install_record="build-setup/installed-files.txt"

# The packages installed now, one a line, sorted.
installed_packages() {
  dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' | awk '$1 == "ii" { print $2 }' | LC_ALL=C sort -u
}

# as_root_recorded COMMAND...: runs an apt command as root (through sudo
# when not root) and adds what it installed to the record; also when it
# fails half-way, so that what it did install stays removable.
as_root_recorded() {
  local sudo="" before status=0
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  before="$(installed_packages)"
  DEBIAN_FRONTEND=noninteractive $sudo "$@" || status=$?
  mkdir -p "${setup_record%/*}"
  {
    [ ! -e "$setup_record" ] || cat "$setup_record"
    LC_ALL=C comm -13 <(printf '%s\n' "$before") <(installed_packages)
  } | LC_ALL=C sort -u >"$setup_record.new"
  mv "$setup_record.new" "$setup_record"
  return "$status"
}

# install_missing PACKAGE...: installs, as root or through sudo, those of the
# packages that are not installed yet, without their recommendations; prints
# what it installs and does nothing when every one is there.
install_missing() {
  local missing=() p sudo=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "${0##*/}: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -q
  as_root_recorded apt-get install -y -q --no-install-recommends "${missing[@]}"
}
