#!/usr/bin/env bash
# Builds the board image of the architecture given (scripts/board-image.sh),
# boots it under qemu's -M virt board and makes one whole event on its emulated screen with
# taps sent over QMP (tests/board.py), then boots it without the kiosk start
# to its login prompt. Prints the boot times, the program's memory on the
# board and the image's size. On failure the screen dumps and the serial
# logs stay in build-board-ARCHITECTURE/run. Needs root.
#     scripts/test-board.sh arm64|armhf [SCREENSHOT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

architecture=${1:-}
case "$architecture" in
    arm64 | armhf) shift ;;
    *)
        echo "usage: scripts/test-board.sh arm64|armhf [SCREENSHOT.png]" >&2
        exit 2
        ;;
esac
install_packages qemu-system-arm python3
folder=build-board-$architecture
bash scripts/board-image.sh "$architecture" "$folder/image"
rm -rf "$folder/run"
python3 tests/board.py "$architecture" "$folder/image" "$folder/run" "$@"
