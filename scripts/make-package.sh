#!/usr/bin/env bash
# Builds Site Scheduler in release mode and makes its Debian package in
# dist/: for this machine's architecture, or cross-built for the one given.
# Prints the path of the package it made.
#     scripts/make-package.sh [arm64|armhf]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

architecture=${1:-}
case "$architecture" in
    "") install_packages "${BUILD_PACKAGES[@]}" ;;
    arm64 | armhf) install_cross_packages "$architecture" ;;
    *)
        echo "usage: scripts/make-package.sh [arm64|armhf]" >&2
        exit 2
        ;;
esac
preset=package${architecture:+-$architecture}
folder=build-$preset
build_preset "$preset"
# CPack writes into a scratch folder of its own, so that the path printed is
# the package just made, whatever other architectures dist/ already holds.
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$folder/CPackConfig.cmake" -B "$out" >/dev/null
made=("$out"/sitescheduler_*.deb)
[ ${#made[@]} -eq 1 ] && [ -f "${made[0]}" ] || { echo "expected one package, CPack made: ${made[*]}" >&2; exit 1; }
mkdir -p dist
mv -f "${made[0]}" dist/
echo "dist/$(basename "${made[0]}")"
