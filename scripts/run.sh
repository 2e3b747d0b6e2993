#!/usr/bin/env bash
# Builds Site Scheduler into build/ and starts it; the arguments go to the
# program, its own options (--schedule FILE, --kiosk, --help) and the
# toolkit's (-platform NAME) alike.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

install_packages "${BUILD_PACKAGES[@]}"
build_preset program
program=$PWD/build/sitescheduler

# The toolkit takes its options with one dash or two.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [[ " $* " == *" -platform "* || " $* " == *" --platform "* ]]; then
    exec "$program" "$@"
fi

# A board's text console: no X or Wayland, but a screen the toolkit can draw
# on itself, the framebuffer or else a DRM card's dumb buffers.
screen=
for device in /dev/fb0 /dev/dri/card*; do
    if [ -c "$device" ] && [ -r "$device" ] && [ -w "$device" ]; then
        screen=$device
        break
    fi
done
if [ -n "$screen" ]; then
    echo "There is no X or Wayland display here, so Site Scheduler runs on the screen itself ($screen, Qt's linuxfb platform)."
    drm=0
    [[ "$screen" == /dev/dri/* ]] && drm=1
    QT_QPA_PLATFORM=linuxfb QT_QPA_FB_DRM=$drm exec "$program" "$@"
fi

echo "There is no display and no screen here, so Site Scheduler runs on a virtual X display shared over VNC on this machine only."
install_packages xvfb x11vnc xauth
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" bash -c '
    # The VNC server has no password, so it listens on the loopback address alone.
    log=$(mktemp)
    x11vnc -display "$DISPLAY" -localhost -noipv6 -nopw -forever -autoport 5900 >"$log" 2>&1 &
    vnc=$!
    trap "kill $vnc 2>/dev/null; rm -f $log" EXIT
    for _ in $(seq 100); do
        grep -q "^PORT=" "$log" && break
        sleep 0.1
    done
    echo "Connect a VNC viewer to 127.0.0.1:$(sed -n "s/^PORT=//p" "$log") (this machine only)."
    "$0" "$@"
' "$program" "$@"
