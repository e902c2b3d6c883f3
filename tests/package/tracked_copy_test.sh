#!/usr/bin/env bash
# The source package's copy of a checkout (scripts/lib/tracked-copy.sh): in
# a repository of its own, with a file changed but not committed, one
# deleted, a new one git does not track, an ignored one and a link, the copy
# holds the tracked files as they are now and nothing else.
# Usage: tracked_copy_test.sh SOURCE_DIR
set -euo pipefail
source_dir="${1:?usage: tracked_copy_test.sh SOURCE_DIR}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

repo="$work/repo"
mkdir -p "$repo/scripts/lib" "$repo/src"
cp "$source_dir/scripts/lib/tracked-copy.sh" "$repo/scripts/lib/"
echo 'int main() {}' >"$repo/src/main.cpp"
echo 'kept' >"$repo/README.md"
echo 'deleted later' >"$repo/gone.txt"
echo 'with a space' >"$repo/src/two words.txt"
ln -s README.md "$repo/link"
printf '*.raw\n' >"$repo/.gitignore"
git -C "$repo" init -q
git -C "$repo" add -A
git -C "$repo" -c user.name=t -c user.email=t@example.invalid commit -q -m files
echo 'changed' >"$repo/README.md"
rm "$repo/gone.txt"
head -c 100000 /dev/zero >"$repo/greeting.mp4"  # an example's output, in no .gitignore
echo stray >"$repo/src/notes.txt"
echo frames >"$repo/frames.raw"

(cd "$repo/src" && bash ../scripts/lib/tracked-copy.sh "$work/copy")
(cd "$work/copy" && find . \( -type f -o -type l \) | LC_ALL=C sort) >"$work/copied"
printf '%s\n' ./.gitignore ./README.md ./link ./scripts/lib/tracked-copy.sh ./src/main.cpp './src/two words.txt' \
  | LC_ALL=C sort >"$work/expected"
diff -u "$work/expected" "$work/copied" || fail "the copy holds other files than those git tracks"
[ "$(cat "$work/copy/README.md")" = changed ] || fail "a tracked file is copied as committed, not as it is now"
[ -L "$work/copy/link" ] || fail "a link is copied as a file"
echo "PASS: only the tracked files, as they are now"
