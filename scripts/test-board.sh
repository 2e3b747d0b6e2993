#!/usr/bin/env bash
# Builds the arm64 board image (scripts/board-image.sh), boots it under
# qemu-system-aarch64 and makes one whole event on its emulated screen with
# taps sent over QMP (tests/board.py), then boots it without the kiosk start
# to its login prompt. Prints the boot times, the program's memory on the
# board and the image's size. On failure the screen dumps and the serial
# logs stay in build-board/run. Needs root.
#     scripts/test-board.sh [SCREENSHOT.png]
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

install_packages qemu-system-arm python3
bash scripts/board-image.sh arm64 build-board/image
rm -rf build-board/run
python3 tests/board.py build-board/image build-board/run "$@"
