#!/usr/bin/env bash
# Builds a bootable board image from Debian's packages: a minimal Debian 12
# arm64 or armhf system with systemd, Debian's kernel and a small initramfs
# that boots it under qemu's -M virt board, and this project's package of
# that architecture installed by apt with no recommends, its kiosk start
# enabled.
# The base system and the kernel are made once and kept in a cache; only
# the package layer is made anew. Needs root.
#     board/image.sh arm64|armhf [OUTPUT_FOLDER]
# writes vmlinuz, initrd.img and rootfs.ext4 to OUTPUT_FOLDER
# (dist/board-ARCHITECTURE).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

architecture=${1:-}
case "$architecture" in
    arm64) emulator=aarch64 kernel=linux-image-arm64 ;;
    # The LPAE kernel: qemu's virt board puts its devices above 4 GiB.
    armhf) emulator=arm kernel=linux-image-armmp-lpae ;;
    *)
        echo "usage: board/image.sh arm64|armhf [OUTPUT_FOLDER]" >&2
        exit 2
        ;;
esac
output=${2:-dist/board-$architecture}
install_packages debootstrap qemu-user-static e2fsprogs

# Programs of the board's architecture run through qemu's user mode.
[ -f /proc/sys/fs/binfmt_misc/register ] || as_root mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
[ -f "/proc/sys/fs/binfmt_misc/qemu-$emulator" ] \
    || as_root sh -c "cat /usr/lib/binfmt.d/qemu-$emulator.conf >/proc/sys/fs/binfmt_misc/register"

cache=${SITESCHEDULER_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sitescheduler}
work=$(mktemp -d)
root=$work/root
mounted=()
cleanup() {
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        as_root umount -l "${mounted[i]}" 2>/dev/null || true
    done
    as_root rm -rf "$work"
}
trap cleanup EXIT

inside() {
    as_root chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}
mount_system() {
    local point
    for point in proc sys dev dev/pts; do
        as_root mount --bind "/$point" "$root/$point"
        mounted+=("$root/$point")
    done
}

# The base system: Debian's minimal system with its kernel and initramfs.
# The cache file's name carries a hash of this function, so that a changed
# recipe makes a base of its own instead of taking an older one.
make_base() {
    as_root debootstrap --arch="$architecture" --variant=minbase \
        --include=systemd,systemd-sysv,udev,kmod,initramfs-tools,e2fsprogs \
        bookworm "$root" >"$work/debootstrap.log" 2>&1 \
        || { tail -n 30 "$work/debootstrap.log"; exit 1; }
    mount_system
    # The root file system is checked at every boot by e2fsck in the
    # initramfs, whose fsck hook takes the checker of the root named in
    # /etc/fstab: so the table comes before the kernel and its initramfs.
    as_root sh -c "echo '/dev/vda / ext4 defaults 0 1' >'$root/etc/fstab'"
    as_root sh -c "echo siteboard >'$root/etc/hostname'"
    # The initramfs holds just what finds the virtio disk and its file
    # system, which is also quick to make under emulation. The root's type
    # is named, since the disk it will be read from is not here to look at.
    as_root sh -c "printf 'MODULES=list\nCOMPRESS=gzip\nFSTYPE=ext4\n' >'$root/etc/initramfs-tools/conf.d/board'"
    as_root sh -c "printf 'virtio_pci\nvirtio_blk\next4\n' >>'$root/etc/initramfs-tools/modules'"
    # The board's screen comes up in the initramfs, so that udev's first
    # pass over the devices finds it and the kiosk can start then, instead of
    # after the driver's module is loaded late in that pass.
    as_root sh -c "echo virtio_gpu >>'$root/etc/initramfs-tools/modules'"
    as_root cp /etc/resolv.conf "$root/etc/resolv.conf"
    # For the board test only: QEMU's guest agent, through which the test
    # runs commands in the guest. It starts only when the emulator gives the
    # guest the agent's serial port, which the test's boots alone do.
    { inside apt-get update -q && inside apt-get install -y -q --no-install-recommends "$kernel" qemu-guest-agent; } \
        >"$work/kernel.log" 2>&1 || { tail -n 30 "$work/kernel.log"; exit 1; }
    as_root rm -f "$root/etc/resolv.conf"
    inside apt-get clean
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do as_root umount -l "${mounted[i]}"; done
    mounted=()
}
recipe=$( (declare -f make_base mount_system inside; echo "$architecture $kernel") | sha256sum | cut -c1-12)
base=$cache/bookworm-$architecture-board-$recipe.tar

mkdir -p "$cache" "$root"
if [ ! -f "$base" ]; then
    echo "Making the base system once, into $base"
    make_base
    as_root tar -C "$root" -cf "$base.part" .
    as_root mv "$base.part" "$base"
    as_root rm -rf "$root"
    mkdir "$root"
fi

echo "The package layer"
as_root tar -C "$root" -xf "$base"
mount_system
as_root cp /etc/resolv.conf "$root/etc/resolv.conf"
package=$(bash scripts/make-package.sh "$architecture" | tail -n 1)
# For the board test only: the restart's floor, the benchmarks' plain
# start-up window built for the board (board/floor), which the test runs
# under the kiosk unit in the program's place.
floor=build-floor-$architecture
cmake -S board/floor -B "$floor" --toolchain "$PWD/cmake/toolchain-$architecture.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$floor" -j8 >/dev/null
as_root cp "$package" "$root/tmp/"
inside apt-get update -q >/dev/null
# evemu-tools is there for the board test only: its touch screen, below.
inside apt-get install -y -q --no-install-recommends "/tmp/$(basename "$package")" evemu-tools \
    >"$work/install.log" 2>&1 || { tail -n 30 "$work/install.log"; exit 1; }
inside systemctl enable sitescheduler-kiosk.service >/dev/null 2>&1
# udev's first pass over the devices takes several seconds on a slow board,
# and the kiosk waits for the screen's device unit: the screens (the graphics
# subsystem, /dev/fb0, with the devices it sits on) are handled first, even
# ahead of the kernel modules, whose hundred or so entries are of modules
# loaded already and hold nothing a screen needs. The rest of Debian's own
# list of the subsystems handled first is kept, in its order.
trigger=$(grep '^ExecStart=.*--prioritized-subsystem=module,' "$root/lib/systemd/system/systemd-udev-trigger.service") \
    || { echo "systemd-udev-trigger.service has no --prioritized-subsystem=module,... list" >&2; exit 1; }
as_root mkdir -p "$root/etc/systemd/system/systemd-udev-trigger.service.d"
as_root sh -c "printf '[Service]\nExecStart=\n%s\n' '${trigger/--prioritized-subsystem=module,/--prioritized-subsystem=graphics,module,}' \
    >'$root/etc/systemd/system/systemd-udev-trigger.service.d/screen-first.conf'"
# Only when the kernel's command line asks for it (the board test does): the
# program's resident memory once its window is up, and where the boot's
# time went, written to the serial console.
as_root install -D -m 0755 board/sitescheduler-board-report "$root/usr/local/lib/sitescheduler-board-report"
as_root install -D -m 0644 board/sitescheduler-board-report.service "$root/etc/systemd/system/sitescheduler-board-report.service"
inside systemctl enable sitescheduler-board-report.service >/dev/null 2>&1
# For the board test only, when the emulator has the test's port for taps: a
# touch screen made through uinput, which the test taps with a finger.
as_root install -D -m 0755 board/sitescheduler-touch "$root/usr/local/lib/sitescheduler-touch"
as_root install -D -m 0644 board/sitescheduler-touch.desc "$root/usr/local/share/sitescheduler-touch.desc"
as_root install -D -m 0644 board/sitescheduler-touch.service "$root/etc/systemd/system/sitescheduler-touch.service"
as_root install -D -m 0644 board/60-sitescheduler-touch.rules "$root/etc/udev/rules.d/60-sitescheduler-touch.rules"
# uinput is loaded at boot, so that the touch screen's locked-down service
# loads no module.
as_root install -D -m 0644 /dev/null "$root/etc/modules-load.d/sitescheduler-touch.conf"
as_root sh -c "echo uinput >'$root/etc/modules-load.d/sitescheduler-touch.conf'"
# For the board test only, when the kernel's command line asks for it (the
# shared schedule's test does): systemd-networkd takes an address by DHCP on
# the emulator's network card. Other boots have no card, and start no
# network service that would weigh on their boot times.
as_root install -D -m 0644 board/20-sitescheduler-board.network "$root/etc/systemd/network/20-sitescheduler-board.network"
as_root install -D -m 0644 board/sitescheduler-network.conf \
    "$root/etc/systemd/system/systemd-networkd.service.d/sitescheduler-network.conf"
as_root mkdir -p "$root/etc/systemd/system/multi-user.target.wants"
as_root ln -sf /lib/systemd/system/systemd-networkd.service \
    "$root/etc/systemd/system/multi-user.target.wants/systemd-networkd.service"
# The restart's floor, made above.
as_root install -D -m 0755 "$floor/startup_plain" "$root/usr/local/lib/sitescheduler-floor"
# The file system below keeps whole seconds of each time only, and
# fontconfig takes a cache whose folder's time has changed for stale: the
# font folders' times are made whole seconds and the caches made again, so
# that the kiosk's first start does not make its own.
inside sh -c 'now=$(date +%s); for fonts in /usr/share/fonts /usr/local/share/fonts; do
    [ ! -d "$fonts" ] || find "$fonts" -type d -exec touch -m -d "@$now" {} +; done && fc-cache -s -f'
inside apt-get clean
as_root rm -f "$root/tmp/$(basename "$package")" "$root/etc/resolv.conf"
as_root rm -rf "$root/var/lib/apt/lists/"*
for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do as_root umount -l "${mounted[i]}"; done
mounted=()

mkdir -p "$output"
as_root cp "$root"/boot/vmlinuz-* "$output/vmlinuz"
as_root cp "$root"/boot/initrd.img-* "$output/initrd.img"
size=$(($(as_root du -sm "$root" | cut -f1) + 256))
as_root rm -f "$output/rootfs.ext4"
as_root mkfs.ext4 -q -F -L board -d "$root" "$output/rootfs.ext4" "${size}M"
as_root chown "$(id -u):$(id -g)" "$output"/*
echo "Board image in $output: $(du -sh "$output" | cut -f1)"
