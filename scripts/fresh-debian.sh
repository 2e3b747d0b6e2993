#!/usr/bin/env bash
# Tries README.md's two commands as a new user would: in a fresh minimal
# Debian 12 root (debootstrap's minbase: no compiler, no cmake, no Qt), with
# a clone of this repository. The test command must pass; the start command,
# with no display, must come up with the program running and the VNC address
# printed. The base root is made once and kept in a cache; each run unpacks
# a fresh copy and removes it at the end. Needs root.
#     scripts/fresh-debian.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

install_packages debootstrap git
cache=${SITESCHEDULER_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sitescheduler}
base=$cache/bookworm-minbase.tar
mkdir -p "$cache"
if [ ! -f "$base" ]; then
    echo "Making the minimal Debian 12 root once, into $base"
    scratch=$(mktemp -d)
    as_root debootstrap --variant=minbase bookworm "$scratch/root" >"$scratch/log" 2>&1 \
        || { tail -n 20 "$scratch/log"; exit 1; }
    as_root tar -C "$scratch/root" -cf "$base.part" .
    mv "$base.part" "$base"
    as_root rm -rf "$scratch"
fi

work=$(mktemp -d)
root=$work/root
mounted=()

# The processes that run inside the root, named NAME if one is given.
processes_inside() {
    local link pid
    for link in /proc/[0-9]*/root; do
        pid=${link#/proc/}
        pid=${pid%/root}
        [ "$(as_root readlink "$link" 2>/dev/null)" = "$root" ] || continue
        [ -z "${1:-}" ] || [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$1" ] || continue
        echo "$pid"
    done
}

cleanup() {
    # What the start command left running: the program, the virtual display
    # and the VNC server. (as_root is a function, which xargs cannot run.)
    local left
    mapfile -t left < <(processes_inside)
    [ ${#left[@]} -eq 0 ] || as_root kill "${left[@]}" 2>/dev/null || true
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        as_root umount -l "${mounted[i]}" 2>/dev/null || true
    done
    as_root rm -rf "$work"
}
trap cleanup EXIT
mkdir "$root"
as_root tar -C "$root" -xf "$base"
for point in proc sys dev dev/pts; do
    as_root mount --bind "/$point" "$root/$point"
    mounted+=("$root/$point")
done
as_root cp /etc/resolv.conf "$root/etc/resolv.conf"
git clone -q "$PWD" "$work/repository"
as_root mv "$work/repository" "$root/root/sitescheduler"

inside() {
    as_root chroot "$root" env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 bash -c "cd /root/sitescheduler && $1"
}

echo "The test command in a fresh minimal Debian 12:"
inside "bash scripts/test.sh </dev/null"

echo "The start command there, with no display:"
log=$work/start.log
inside "bash scripts/run.sh </dev/null" >"$log" 2>&1 &
started=$!
for _ in $(seq 600); do
    if grep -q '^Connect a VNC viewer to 127\.0\.0\.1:[0-9]' "$log" && [ -n "$(processes_inside sitescheduler)" ]; then
        grep '^Connect a VNC viewer' "$log"
        echo "PASS: the program is running on the virtual display"
        kill "$started" 2>/dev/null || true
        exit 0
    fi
    if ! kill -0 "$started" 2>/dev/null; then
        break
    fi
    sleep 1
done
cat "$log"
echo "FAIL: the start command did not come up" >&2
exit 1
