#!/usr/bin/env bash
# Builds Site Scheduler in release mode and makes its Debian package in
# dist/: for this machine's architecture, or cross-built for the one given.
#     scripts/make-package.sh [arm64|armhf]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

architecture=${1:-}
options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF)
case "$architecture" in
    "") install_packages "${BUILD_PACKAGES[@]}" ;;
    arm64 | armhf)
        install_cross_packages "$architecture"
        options+=(-DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-$architecture.cmake")
        ;;
    *)
        echo "usage: scripts/make-package.sh [arm64|armhf]" >&2
        exit 2
        ;;
esac
folder=build-package${architecture:+-$architecture}
build_into "$folder" "${options[@]}"
cpack --config "$folder/CPackConfig.cmake" -B dist >/dev/null
rm -rf dist/_CPack_Packages
ls dist/sitescheduler_*.deb
