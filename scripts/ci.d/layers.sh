#!/usr/bin/env bash
# The layers of src/, lowest first; each is one folder, and every back end
# under backends/ is a folder of its own. A file may include files of its own
# folder and of lower layers only, and no back end includes another. Prints
# every include that breaks this as FILE:LINE and exits 1.
# Usage: scripts/ci.d/layers.sh [SRC_DIR]   (default src)
set -euo pipefail
cd "$(dirname "$0")/../.."
src="${1:-src}"

layers=(number machine core/scene core/sky core/writing core/show text cli export video backends)

# The layer rank of a path under src/, or nothing when it lies in no layer.
rank() {
  local i
  for i in "${!layers[@]}"; do
    case "$1" in "${layers[$i]}"/*) echo "$i"; return ;; esac
  done
}

# The folder a path belongs to: its layer, or backends/NAME for a back end.
unit() {
  case "$1" in
    backends/*/*) echo "$1" | cut -d/ -f1-2 ;;
    *) echo "${layers[$(rank "$1")]}" ;;
  esac
}

status=0
report() {
  echo "$1: $2" >&2
  status=1
}

while IFS= read -r file; do
  rel="${file#"$src"/}"
  from=$(rank "$rel")
  if [ -z "$from" ]; then
    report "$file" "lies in no layer (${layers[*]})"
    continue
  fi
  while IFS=: read -r line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$text")
    if [ -f "$src/$target" ]; then
      path="$target"
    elif [ -f "$(dirname "$file")/$target" ]; then
      path=$(realpath -m --relative-to="$src" "$(dirname "$file")/$target")
    else
      report "$file:$line" "includes \"$target\", which is no file of $src/"
      continue
    fi
    to=$(rank "$path")
    if [ -z "$to" ]; then
      report "$file:$line" "includes $path, which lies in no layer"
    elif [ "$to" -gt "$from" ]; then
      report "$file:$line" "includes $path of $(unit "$path"), a layer above $(unit "$rel")"
    elif [ "$to" -eq "$from" ] && [ "$(unit "$path")" != "$(unit "$rel")" ]; then
      report "$file:$line" "includes $path: back ends never include each other"
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

[ "$status" -eq 0 ] && echo "layers: every include of $src/ points to its own folder or a lower layer"
exit "$status"
