# shellcheck shell=bash
# Sourced by scripts/install and scripts/setup: putting a staged install
# (a DESTDIR tree) in place, noting every path it adds, and taking those
# away again. $sudo, when set, runs the commands that write outside the
# project ("sudo" for a user who is not root).

# install_staged STAGE RECORD: copies the files and links under STAGE to
# the same paths under /, making the folders that are missing (mode 755).
# What is in the way (a file where a folder goes, or the reverse) stops it
# before anything is copied. Each folder it makes and each file it puts in
# place is added to RECORD as soon as it is there, so that also a copy
# stopped half-way (a full disk) stays removable. Folders that were there
# keep their owners and modes: the files go in with install(1), links with
# ln, never by copying the staging folders' own modes.
install_staged() {
  local stage="$1" record="$2" path target
  while IFS= read -r -d '' path; do
    target="${path#"$stage"}"
    if [ -e "$target" ] && [ ! -d "$target" ]; then echo "$target"; return 1; fi
  done < <(find "$stage" -mindepth 1 -type d -print0)
  while IFS= read -r -d '' path; do
    target="${path#"$stage"}"
    if [ -d "$target" ] && [ ! -L "$target" ]; then echo "$target"; return 1; fi
  done < <(find "$stage" \( -type f -o -type l \) -print0)

  mkdir -p "$(dirname "$record")"
  touch "$record"
  while IFS= read -r -d '' path; do
    target="${path#"$stage"}"
    if [ ! -d "$target" ]; then
      ${sudo:-} mkdir -m 755 "$target" || return 2
      echo "$target" >>"$record"
    fi
  done < <(find "$stage" -mindepth 1 -type d -print0)
  while IFS= read -r -d '' path; do
    target="${path#"$stage"}"
    if [ -L "$path" ]; then
      ${sudo:-} ln -sfn "$(readlink "$path")" "$target" || return 2
    else
      ${sudo:-} install -m "$(stat -c %a "$path")" "$path" "$target" || return 2
    fi
    echo "$target" >>"$record"
  done < <(find "$stage" \( -type f -o -type l \) -print0)
  awk '!seen[$0]++' "$record" >"$record.new"
  mv "$record.new" "$record"
}

# remove_installed RECORD: removes the files and links RECORD names, then
# its folders, deepest first, each only when empty; then RECORD itself.
remove_installed() {
  local record="$1" path files=() folders=()
  while IFS= read -r path; do
    if [ -d "$path" ] && [ ! -L "$path" ]; then folders+=("$path"); else files+=("$path"); fi
  done <"$record"
  ${sudo:-} rm -f -- "${files[@]}"
  while IFS= read -r path; do
    [ -z "$path" ] || ${sudo:-} rmdir -- "$path" 2>/dev/null || true
  done < <(printf '%s\n' "${folders[@]}" | LC_ALL=C sort -r)
  rm -f "$record"
  echo "${#files[@]}"
}
