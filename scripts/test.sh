#!/usr/bin/env bash
# Builds Site Scheduler with its tests in the CMake preset given and runs
# every test headless; with no preset, the plain build (tests).
#     scripts/test.sh [tests|sanitize|qt5|arm64|armhf]
#   tests     the plain build with Qt 6
#   sanitize  AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer
#   qt5       Qt 5.15 instead of Qt 6, from the same source
#   arm64     cross-built for an ARM Debian target with Debian's multi-arch
#   armhf     packages, every test run under qemu's user-mode emulation on
#             the offscreen platform, the package test among them
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

usage() {
    echo "usage: scripts/test.sh [tests|sanitize|qt5|arm64|armhf]" >&2
    exit 2
}
[ $# -le 1 ] || usage
preset=${1:-tests}
case "$preset" in
    tests | sanitize) install_packages "${BUILD_PACKAGES[@]}" ;;
    qt5) install_packages "${QT5_BUILD_PACKAGES[@]}" ;;
    arm64 | armhf) install_cross_packages "$preset" qemu-user ;;
    *) usage ;;
esac
build_preset "$preset"
run_tests "$preset"
