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
grep -qx 'Terminal=false' "$entry" || fail "desktop entry does not say the program needs no terminal"
# A PNG's signature, then its header's width and height, 64 each.
icon=$root/usr/share/icons/hicolor/64x64/apps/sitescheduler.png
[ "$(od -An -tx1 -N24 "$icon" 2>/dev/null | tr -d ' \n')" = 89504e470d0a1a0a0000000d494844520000004000000040 ] \
    || fail "no 64 x 64 PNG icon"
[ -x "$root/usr/bin/sitescheduler" ] || fail "no program in usr/bin"

# The kiosk start: a unit that runs the program as its own user, restarts it
# after a crash, and that the package leaves disabled; the user made by the
# package's postinst from its sysusers entry.
unit=$root/usr/lib/systemd/system/sitescheduler-kiosk.service
sysusers=$root/usr/lib/sysusers.d/sitescheduler.conf
[ -f "$unit" ] || fail "no kiosk unit"
# A setting's values, all of its lines' together.
setting() {
    sed -n "s/^$1=//p" "$unit" | tr '\n' ' '
}
for line in 'User=sitescheduler' 'Restart=on-failure' 'Environment=QT_QPA_PLATFORM=linuxfb' \
    'StartLimitBurst=5' 'WantedBy=multi-user.target'; do
    grep -qx "$line" "$unit" || fail "kiosk unit lacks $line"
done
# Its command ends with the word that a drop-in sets to the options of
# sharing; systemd drops the word while it is unset, and nothing of the unit
# sets it, so that the kiosk shares nothing until it is asked to.
[ "$(setting ExecStart)" = "/usr/bin/sitescheduler --kiosk --schedule /var/lib/sitescheduler/schedule.db \$SITESCHEDULER_SHARE " ] \
    || fail "the kiosk does not start the program in kiosk mode, keeping its schedule in its state folder"
[[ " $(setting Environment)" != *[\ \"]SITESCHEDULER_SHARE=* && -z "$(setting EnvironmentFile)$(setting PassEnvironment)" ]] \
    || fail "the kiosk's unit shares its schedule itself: $(setting Environment)"
grep -Eqx 'StateDirectory=sitescheduler( .*)?' "$unit" || fail "the kiosk has no state folder of its own"
# The kiosk's schedule and caches are its user's alone.
[ "$(setting StateDirectoryMode)" = "0700 " ] || fail "the kiosk's state folder may be read by others"
[ "$(setting CacheDirectoryMode)" = "0700 " ] || fail "the kiosk's cache folder may be read by others"
grep -qx 'u sitescheduler - "Site Scheduler kiosk" /nonexistent' "$sysusers" || fail "no sysusers entry for the kiosk's user"
# The program starts in a folder it has: with ProtectSystem=strict one that
# systemd does not make for it is not there, or may not be written, and
# systemd refuses to start the kiosk at all.
own=""
for folder in $(setting StateDirectory); do own+=" /var/lib/$folder"; done
for folder in $(setting CacheDirectory); do own+=" /var/cache/$folder"; done
for folder in $(setting RuntimeDirectory); do own+=" /run/$folder"; done
for folder in $(setting LogsDirectory); do own+=" /var/log/$folder"; done
working=$(setting WorkingDirectory)
working=${working% }
working=${working#-}
[[ "$own " == *" $working "* ]] \
    || fail "the kiosk starts in ${working:-no folder}, which is none of its own folders:$own"

# The program's environment, one assignment a word.
environment=" $(setting Environment) "
# A gloved finger's double tap is judged by a distance wider than the
# toolkit's 10 px.
tap_distance=$(grep -Eo ' QT_DBL_TAP_DIST=[0-9]+ ' <<<"$environment" | tr -dc 0-9 || true)
[ -n "$tap_distance" ] && [ "$tap_distance" -gt 10 ] \
    || fail "the kiosk does not widen the toolkit's double-tap distance for a gloved finger (QT_DBL_TAP_DIST)"

# Every group that the unit or the sysusers file names is made by the
# sysusers file or is on Debian's base system (base-passwd's groups and
# systemd's own); the kiosk is in none beyond the screen's and the input
# devices'.
made=" $(awk '$1 == "u" || $1 == "g" { print $2 }' "$sysusers" | tr '\n' ' ')"
base=" $(cut -d: -f1 /usr/share/base-passwd/group.master | tr '\n' ' ') $(awk '$1 == "g" { print $2 }' /usr/lib/sysusers.d/basic.conf | tr '\n' ' ') "
for group in $(setting Group) $(setting SupplementaryGroups) $(awk '$1 == "m" { print $3 }' "$sysusers"); do
    [[ "$made$base" == *" $group "* ]] || fail "the kiosk names a group that nothing makes: $group"
    [[ " video input sitescheduler " == *" $group "* ]] || fail "the kiosk's user is given a group it does not need: $group"
done

# One console, the program's own: the one whose getty it takes.
tty_path=$(setting TTYPath)
[ "$(wc -w <<<"$tty_path")" = 1 ] || fail "the kiosk names no one console for its own: TTYPath=$tty_path"
tty_path=${tty_path% }
console=${tty_path#/dev/}
[[ " $(setting Conflicts) " == *" getty@$console.service "* ]] \
    || fail "the kiosk's console is $console, but it takes the console of another getty: $(setting Conflicts)"

# Every device that it opens is let through DevicePolicy=closed for reading
# and writing: the framebuffer and a DRM card's, the input devices by their
# kind, and its console.
allowed=$(sed -n 's/^DeviceAllow=//p' "$unit")
allowed_list=$(tr '\n' ',' <<<"$allowed")
for device in /dev/fb0 char-drm char-input "$tty_path"; do
    # A device named with no access is allowed all of it.
    access=$(awk -v device="$device" '$1 == device { print NF == 1 ? "rwm" : $2 }' <<<"$allowed")
    [[ "$access" == *r* && "$access" == *w* ]] || fail "the kiosk may not read and write $device: DeviceAllow=${allowed_list%,}"
done

# The first console: the kiosk takes it from the getty, and gives it back
# with the login prompt after a stop or Quit (success), or when systemd gives
# up on it (OnFailure, only where no other job is pending, so that a
# shutdown goes on), but not after a crash that is started again. The
# prompt's command is the stop's, which systemd runs at an end with success
# only: nothing may run after every end, crashes included, on the way to a
# crash's restart.
[[ " $(setting Conflicts) " == *" getty@tty1.service "* ]] || fail "the kiosk does not take the first console from its getty"
[[ " $(setting OnFailure) " == *" getty@tty1.service "* ]] || fail "a kiosk that is given up does not bring the login prompt back"
[ "$(setting OnFailureJobMode)" = "fail " ] || fail "the login prompt after the kiosk's failure may cancel a shutdown"
[ -z "$(setting ExecStopPost)" ] || fail "a command runs after every end of the kiosk, a crash's restart waiting for it: $(setting ExecStopPost)"
stop=$(setting ExecStop | sed 's/^[-+@!:]*//')
[ -n "$stop" ] || fail "nothing brings the login prompt back after the kiosk ends"
mkdir "$scratch/bin"
# Its command, against a systemctl that lists the kiosk's pending job as
# each case has it: the login prompt only after a stop that no start
# follows ("systemctl restart" stops with success too).
cat >"$scratch/bin/systemctl" <<FAKE
#!/bin/sh
echo "\$*" >>"$scratch/systemctl.log"
[ "\$1" != list-jobs ] || [ -z "\$KIOSK_JOB" ] || echo "7 sitescheduler-kiosk.service \$KIOSK_JOB running"
FAKE
chmod +x "$scratch/bin/systemctl"
for job in "" stop restart; do
    rm -f "$scratch/systemctl.log"
    (
        eval "set -- $stop"
        env PATH="$scratch/bin:$PATH" KIOSK_JOB="$job" "$@"
    ) || true
    started=$(grep -c 'start getty@tty1.service' "$scratch/systemctl.log" 2>/dev/null || true)
    if [ "$job" != restart ]; then
        [ "$started" = 1 ] || fail "no login prompt after the kiosk ends${job:+ by a $job}"
        grep -q -- '--job-mode=fail' "$scratch/systemctl.log" \
            || fail "the login prompt after the kiosk's end may cancel a restart or a shutdown"
    else
        [ "${started:-0}" = 0 ] || fail "the login prompt is started by a $job's stop, over the kiosk it starts again"
    fi
done

# The program starts once the screen is there: the package's udev rule gives
# the framebuffer a device unit, which the kiosk waits for.
grep -Eqs '^SUBSYSTEM=="graphics", KERNEL=="fb0",.*TAG\+="systemd"' "$root"/usr/lib/udev/rules.d/*sitescheduler*.rules \
    || fail "no udev rule gives the framebuffer a systemd device unit"
[[ " $(setting After) " == *" dev-fb0.device "* && " $(setting Wants) $(setting Requires) " == *" dev-fb0.device "* ]] \
    || fail "the kiosk does not wait for the screen"

# Locked down: systemd's own reckoning of what the service is exposed to.
security=$(systemd-analyze security --offline=true "$unit" 2>&1 | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
[ -n "$security" ] || fail "systemd-analyze gave no security score: $(systemd-analyze security --offline=true "$unit" 2>&1 | tail -n 3)"
awk -v score="$security" 'BEGIN { exit !(score <= 1.0) }' || fail "the kiosk's exposure is $security, above 1.0"

# Sharing: the drop-in the package ships, applied to the unit as systemd
# reads it from /etc (a scratch root here), opens what a CalDAV client
# needs and nothing else. Its settings are the options of sharing, the
# password as a credential, the Internet's address families beside the
# kiosk's own and any address; every other line of systemd's reckoning
# reads as without it, and the exposure stays at most 1.5.
share=$root/usr/share/sitescheduler/kiosk-share.conf
[ -f "$share" ] || fail "no drop-in that shares the kiosk's schedule"
lines=$(grep -Ev '^[[:space:]]*(#|$)' "$share")
[ "$(grep '^\[' <<<"$lines")" = "[Service]" ] || fail "the sharing drop-in has sections beside [Service]: $lines"
keys=$(grep -v '^\[' <<<"$lines" | cut -d= -f1 | sort -u | tr '\n' ' ')
[ "$keys" = "Environment IPAddressDeny LoadCredential RestrictAddressFamilies " ] \
    || fail "the sharing drop-in sets more, or less, than its options, its credential and its network: $keys"
grep -Eqx 'Environment="SITESCHEDULER_SHARE=--share [^ "]+( [^"]*)?"' <<<"$lines" \
    || fail "the sharing drop-in does not give the kiosk --share and an address"
grep -Eqx 'LoadCredential=share-password:/[^ ]+' <<<"$lines" \
    || fail "the sharing drop-in does not hand the kiosk its password as the credential share-password"
families=" $(sed -n 's/^RestrictAddressFamilies=//p' <<<"$lines" | tr '\n' ' ') "
for family in AF_UNIX AF_NETLINK AF_INET AF_INET6; do
    [[ "$families" == *" $family "* ]] || fail "the sharing drop-in's address families lack $family:$families"
done
[ "$(wc -w <<<"$families")" = 4 ] || fail "the sharing drop-in opens more address families than a CalDAV client's:$families"
grep -qx 'IPAddressDeny=' <<<"$lines" || fail "the sharing drop-in does not let the kiosk reach an address"
# systemd's reckoning with and without the drop-in, from the same scratch
# root; the lines of the two settings that it opens, and the score, aside.
# In the C locale each line begins with "+" (safe) or "-" (exposed), in
# whichever locale the test runs.
plain_root=$scratch/plain-root shared_root=$scratch/shared-root
for units in "$plain_root" "$shared_root"; do
    mkdir -p "$units/etc/systemd/system"
    cp "$unit" "$units/etc/systemd/system/"
done
mkdir "$shared_root/etc/systemd/system/sitescheduler-kiosk.service.d"
cp "$share" "$shared_root/etc/systemd/system/sitescheduler-kiosk.service.d/share.conf"
plain=$(LC_ALL=C systemd-analyze security --offline=true --root="$plain_root" sitescheduler-kiosk.service 2>&1)
shared=$(LC_ALL=C systemd-analyze security --offline=true --root="$shared_root" sitescheduler-kiosk.service 2>&1)
network='(RestrictAddressFamilies=~AF_\(INET\|INET6\)|IPAddressDeny=) '
[ "$(grep -Ec "^\+ $network" <<<"$plain")" = 2 ] || fail "the kiosk's network is open without sharing: $(grep -E "$network" <<<"$plain")"
[ "$(grep -Ec "^- $network" <<<"$shared")" = 2 ] \
    || fail "the sharing drop-in does not open the kiosk's network: $(grep -E "$network" <<<"$shared")"
rest() {
    grep -Ev "^[-+] $network|Overall exposure level" <<<"$1" | sed 's/[[:space:]]*$//'
}
[ "$(rest "$plain")" = "$(rest "$shared")" ] \
    || fail "the sharing drop-in loosens more than the network: $(diff <(rest "$plain") <(rest "$shared") | grep '^[<>]')"
shared_security=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' <<<"$shared")
[ -n "$shared_security" ] || fail "systemd-analyze gave no security score with the sharing drop-in: $(tail -n 3 <<<"$shared")"
awk -v score="$shared_security" 'BEGIN { exit !(score <= 1.5) }' \
    || fail "the kiosk's exposure with the sharing drop-in is $shared_security, above 1.5"
echo "The kiosk's exposure: $security without sharing, $shared_security with the sharing drop-in"

# Nothing is enabled or started by installing the package.
[ -z "$(find "$root" -path '*.wants/*')" ] || fail "the package enables the kiosk itself"
control=$scratch/control
dpkg-deb -e "$package" "$control"
[ -x "$control/postinst" ] && grep -q 'systemd-sysusers sitescheduler.conf' "$control/postinst" \
    || fail "the postinst does not make the kiosk's user"
# Run as dpkg runs it at an install or an upgrade, "configure" and the
# version configured before (none at a first install), against stand-ins
# that only log their arguments: nothing else is on its PATH, so that
# nothing of this machine is changed.
mkdir "$scratch/maint"
for command in systemd-sysusers gpasswd systemctl udevadm; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$command" "$scratch/maint.log" >"$scratch/maint/$command"
    chmod +x "$scratch/maint/$command"
done
for previous in "" 0.9; do
    rm -f "$scratch/maint.log"
    env -i PATH="$scratch/maint" /bin/sh "$control/postinst" configure ${previous:+"$previous"} \
        || fail "the postinst fails when dpkg configures the package"
    grep -qx 'systemd-sysusers sitescheduler.conf' "$scratch/maint.log" 2>/dev/null \
        || fail "the postinst, run as dpkg runs it (configure${previous:+ $previous}), does not make the kiosk's user"
done
for script in "$control"/preinst "$control"/postinst "$control"/prerm "$control"/postrm; do
    [ -f "$script" ] || continue
    ! grep -v '^[[:space:]]*#' "$script" | grep -Eq 'systemctl[^|;&]* (enable|start|restart|reload-or-restart|try-restart|reenable|unmask)( |$)|deb-systemd-helper[^|;&]* (enable|unmask)|deb-systemd-invoke|invoke-rc\.d|update-rc\.d' \
        || fail "$(basename "$script") enables or starts something at install"
done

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
