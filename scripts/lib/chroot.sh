# shellcheck shell=bash
# Sourced by scripts that work in a Debian root of their own (as root).
# Every mount goes on the list `mounted`, so that chroot_release undoes them
# all, whatever step failed; run it from the script's EXIT trap.

mounted=()

# mount_root ROOT [ARCHIVES]: what apt, maintainer scripts, builds and X need
# inside ROOT; ARCHIVES, when given, is shared as apt's package cache.
mount_root() {
  local root="$1" archives="${2:-}"
  mount -t proc proc "$root/proc" && mounted+=("$root/proc")
  mount --bind /dev "$root/dev" && mounted+=("$root/dev")
  # Terminals, as on a Debian build machine (a test of the renderer's progress bar needs one).
  mount --bind /dev/pts "$root/dev/pts" && mounted+=("$root/dev/pts")
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm" && mounted+=("$root/dev/shm")
  if [ -n "$archives" ]; then
    mkdir -p "$archives/partial"
    mount --bind "$archives" "$root/var/cache/apt/archives" && mounted+=("$root/var/cache/apt/archives")
  fi
}

# unmount_root ROOT: undoes mount_root for ROOT alone.
unmount_root() {
  local root="$1" k
  for ((k = ${#mounted[@]} - 1; k >= 0; k--)); do
    case "${mounted[k]}" in
      "$root"/*) umount "${mounted[k]}"; unset 'mounted[k]' ;;
    esac
  done
  mounted=("${mounted[@]}")
}

# in_root ROOT COMMAND...: as root inside ROOT, with a plain environment.
in_root() {
  local root="$1"
  shift
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

# chroot_release [FOLDER]: ends every process still running in a root under
# FOLDER (an Xvfb left by a failed step), then undoes every mount.
chroot_release() {
  local folder="${1:-}" p k
  if [ -n "$folder" ]; then
    for p in /proc/[0-9]*; do
      case "$(readlink "$p/root" 2>/dev/null)" in
        "$folder"/*) kill -KILL "${p#/proc/}" 2>/dev/null || true ;;
      esac
    done
  fi
  for ((k = ${#mounted[@]} - 1; k >= 0; k--)); do umount "${mounted[k]}" 2>/dev/null || umount -l "${mounted[k]}" || true; done
  mounted=()
}
