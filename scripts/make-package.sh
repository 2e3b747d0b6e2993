#!/usr/bin/env bash
# Builds Site Scheduler in release mode and makes its Debian package in
# dist/: for this machine's architecture, or cross-built for the one given.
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
cpack --config "$folder/CPackConfig.cmake" -B dist >/dev/null
rm -rf dist/_CPack_Packages
ls dist/sitescheduler_*.deb
