#!/usr/bin/env bash
# Makes the Debian package of the build folder given, unpacks it into a
# scratch folder and checks what a user would get: the architecture and
# dependencies, a valid desktop entry with its icon, and a program that
# starts from the unpacked tree and paints its main window on the offscreen
# platform. Any further arguments are the emulator that runs the target's
# programs when cross-building.
#     package.sh BUILD_FOLDER PAINT_PROBE ARCHITECTURE [EMULATOR...]
set -euo pipefail
build=$1 probe=$2 architecture=$3
shift 3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log"; fail "cpack could not make the package"; }
packages=("$scratch"/out/sitescheduler_*_"$architecture".deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] \
    || fail "expected one sitescheduler_*_$architecture.deb, found: $(ls "$scratch/out")"
package=${packages[0]}

[ "$(dpkg-deb -f "$package" Package)" = sitescheduler ] || fail "wrong package name"
[ "$(dpkg-deb -f "$package" Architecture)" = "$architecture" ] || fail "wrong architecture"
depends=$(dpkg-deb -f "$package" Depends)
for library in libc6 'libstdc\+\+6' 'libqt(6widgets6|5widgets5)' 'libqt(6gui6|5gui5)' 'libqt(6core6|5core5a)' 'libqt(6sql6|5sql5)-sqlite'; do
    grep -Eq "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done

root=$scratch/root
dpkg-deb -x "$package" "$root"
entry=$root/usr/share/applications/sitescheduler.desktop
desktop-file-validate "$entry" || fail "desktop entry does not validate"
grep -qx 'Name=Site Scheduler' "$entry" || fail "desktop entry lacks the program's name"
grep -qx 'Exec=sitescheduler' "$entry" || fail "desktop entry does not start sitescheduler"
grep -qx 'Icon=sitescheduler' "$entry" || fail "desktop entry names another icon"
# A PNG's signature, then its header's width and height, 64 each.
icon=$root/usr/share/icons/hicolor/64x64/apps/sitescheduler.png
[ "$(od -An -tx1 -N24 "$icon" 2>/dev/null | tr -d ' \n')" = 89504e470d0a1a0a0000000d494844520000004000000040 ] \
    || fail "no 64 x 64 PNG icon"
[ -x "$root/usr/bin/sitescheduler" ] || fail "no program in usr/bin"

# The kiosk start: a unit that runs the program as its own user, restarts it
# after a crash only, and that the package leaves disabled; the user made by
# the package's postinst from its sysusers entry.
unit=$root/usr/lib/systemd/system/sitescheduler-kiosk.service
[ -f "$unit" ] || fail "no kiosk unit"
for line in 'User=sitescheduler' 'Restart=on-failure' 'Environment=QT_QPA_PLATFORM=linuxfb' \
    'StartLimitBurst=3' 'WantedBy=multi-user.target'; do
    grep -qx "$line" "$unit" || fail "kiosk unit lacks $line"
done
grep -q '^ExecStart=.*exec sitescheduler .*-qwindowgeometry' "$unit" || fail "the kiosk does not start the program full-screen"
[ -z "$(find "$root" -path '*.wants/*')" ] || fail "the package enables the kiosk itself"
grep -qx 'u sitescheduler - "Site Scheduler kiosk" /nonexistent' "$root/usr/lib/sysusers.d/sitescheduler.conf" \
    || fail "no sysusers entry for the kiosk's user"
control=$scratch/control
dpkg-deb -e "$package" "$control"
[ -x "$control/postinst" ] && grep -q 'systemd-sysusers sitescheduler.conf' "$control/postinst" \
    || fail "the postinst does not make the kiosk's user"

# The program quits by itself once its main window is painted; under an
# emulator the probe is handed to the target's loader through qemu.
if [ $# -gt 0 ]; then
    preload=(env QEMU_SET_ENV="LD_PRELOAD=$probe")
else
    preload=(env LD_PRELOAD="$probe")
fi
output=$(cd "$scratch" && "${preload[@]}" PAINTPROBE_ICON="$icon" QT_QPA_PLATFORM=offscreen timeout 120 "$@" \
    "$root/usr/bin/sitescheduler") || fail "the unpacked program did not run to its end"
[ "$(head -n 1 <<<"$output")" = "painted MainWindow" ] || fail "the unpacked program did not paint its main window: $output"
# What window lists and task bars show of it: its name and the installed icon.
expected="display name: Site Scheduler
desktop file: sitescheduler
window icon: as installed"
[ "$(tail -n +2 <<<"$output")" = "$expected" ] || fail "the program does not name itself as installed: $output"
echo "PASS: $(basename "$package")"
