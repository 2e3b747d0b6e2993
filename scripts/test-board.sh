#!/usr/bin/env bash
# Installs what the board test needs and runs it for the architecture given
# (board/test.sh through CTest's board label). With "share", runs the shared
# schedule's board test instead: two boards of that architecture and a
# CalDAV server, inside a network namespace of their own (board/share.sh).
# Needs root.
#     scripts/test-board.sh arm64|armhf [share]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

architecture=${1:-}
kind=${2:-}
case "$architecture:$kind" in
    arm64: | armhf: | arm64:share | armhf:share) ;;
    *)
        echo "usage: scripts/test-board.sh arm64|armhf [share]" >&2
        exit 2
        ;;
esac
install_packages "${BUILD_PACKAGES[@]}" qemu-system-arm python3 debootstrap qemu-user-static e2fsprogs
if [ "$kind" = share ]; then
    # The server, its certificate, the namespace's tools, and the relay
    # that carries each of the boards' connections to the server.
    install_packages radicale openssl util-linux iproute2 socat
    cmake --preset tests >/dev/null
    exec bash board/share.sh "$architecture" "build-tests/board-share-$architecture"
fi
cmake --preset tests >/dev/null
ctest --preset "board-$architecture"
