#!/usr/bin/env bash
# Installs what the board test needs and runs it for the architecture given
# (board/test.sh through CTest's board label). Needs root.
#     scripts/test-board.sh arm64|armhf
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

architecture=${1:-}
case "$architecture" in
    arm64 | armhf) ;;
    *)
        echo "usage: scripts/test-board.sh arm64|armhf" >&2
        exit 2
        ;;
esac
install_packages "${BUILD_PACKAGES[@]}" qemu-system-arm python3 debootstrap qemu-user-static e2fsprogs
cmake --preset tests >/dev/null
ctest --preset "board-$architecture"
