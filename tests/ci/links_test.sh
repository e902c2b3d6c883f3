#!/usr/bin/env bash
# scripts/check-links on a small checkout: anchors by GitHub's heading rules
# (punctuation, code, emphasis, Cyrillic, repeats, setext, HTML ids), links
# in code left alone, relative files and their anchors, reference links;
# every link it must refuse reported with its line, none of the good ones.
set -euo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-links"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
fail() { echo "links_test: $*" >&2; exit 1; }
cd "$tree"
git init -q .
mkdir -p docs sub
touch docs/pic.png docs/ignored.png
echo 'docs/ignored.png' >.gitignore

cat >other.md <<'MD'
# Other
## Part two
MD
cat >sub/deep.md <<'MD'
Back [up](../README.md#install) and [home](../other.md) and [nowhere](../missing.md).
MD
cat >README.md <<'MD'
# Title
## Install
## Sending the greeting: a video
## The `--year` option
## С новым годом!
## *Fast* and __bold__
## C++20, CMake & CTest
## Notes
## Notes
Setext heading
--------------
<a id="custom"></a>

```
# not a heading
[in a fence](#nowhere-fenced)
```

    [indented code](#nowhere-indented)

Good: [a](#install) [b](#sending-the-greeting-a-video) [c](#the---year-option) [d](#с-новым-годом)
[e](#fast-and-bold) [f](#c20-cmake--ctest) [g](#notes) [h](#notes-1) [i](#setext-heading) [j](#custom)
[k](other.md#part-two) [l](docs/pic.png) ![m](docs/pic.png "a title") [n](sub/deep.md) [o][ref] [p](docs/)
[q](https://example.org/#nowhere) [r](mailto:someone@example.org) `[in code](#nowhere-code)`
Bad: [s](#installing)
[t](#notes-2)
[u](other.md#part-three)
[v](docs/missing.png)
[w][undefined]
[x](#not-a-heading)
[y](docs/ignored.png)

[ref]: #title
MD
git add -A
status=0
out=$(python3 "$script" 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "exit status $status, not 1"$'\n'"$out"
want=("README.md:25: #installing: no heading or id 'installing' on this page"
      "README.md:26: #notes-2: no heading or id 'notes-2' on this page"
      "README.md:27: other.md#part-three: other.md has no heading or id 'part-three'"
      "README.md:28: docs/missing.png: docs/missing.png is not a file of the tree"
      "README.md:29: a reference link with no definition"
      "README.md:30: #not-a-heading: no heading or id 'not-a-heading' on this page"
      "README.md:31: docs/ignored.png: docs/ignored.png is not a file of the tree"
      "sub/deep.md:1: ../missing.md: missing.md is not a file of the tree")
for line in "${want[@]}"; do
  grep -qxF "$line" <<<"$out" || fail "not reported: $line"$'\n'"$out"
done
reported=$(grep -c '^[^ ]*\.md:[0-9]*: ' <<<"$out")
[ "$reported" -eq "${#want[@]}" ] || fail "$reported links reported, not ${#want[@]}:"$'\n'"$out"

# Fixed, every link resolves.
sed -i '/^Bad:/,/^\[y\]/d; s|\[nowhere\](../missing.md)||' README.md sub/deep.md
out=$(python3 "$script" 2>&1) || fail "links that resolve were refused:"$'\n'"$out"
