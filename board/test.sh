#!/usr/bin/env bash
# The board test as CTest runs it: builds the board image of the
# architecture given (board/image.sh), boots it under qemu's -M virt board and
# uses it (board/board_test.py). Exits 77, CTest's skip, where it cannot run:
# without root, which debootstrap and the image's file system need, or
# without the emulator. On failure the screen dumps and the serial logs stay
# in WORK_FOLDER/run; the figures are written to
# WORK_FOLDER/board-ARCHITECTURE.json.
#     board/test.sh arm64|armhf WORK_FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."

architecture=${1:-}
work=${2:-}
case "$architecture" in
    arm64) emulator=qemu-system-aarch64 ;;
    armhf) emulator=qemu-system-arm ;;
    *)
        echo "usage: board/test.sh arm64|armhf WORK_FOLDER" >&2
        exit 2
        ;;
esac
[ -n "$work" ] || { echo "usage: board/test.sh arm64|armhf WORK_FOLDER" >&2; exit 2; }
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the board test needs root"
    exit 77
fi
for tool in "$emulator" /usr/bin/python3 debootstrap; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: the board test needs $tool (scripts/test-board.sh installs it)"
        exit 77
    fi
done
bash board/image.sh "$architecture" "$work/image"
rm -rf "$work/run"
# The figures go beside the run's folder, to be copied to bench/figures/.
# -B: no compiled Python is left in the source tree.
/usr/bin/python3 -B board/board_test.py "$architecture" "$work/image" "$work/run" "$work/board-$architecture.json" \
    ${BOARD_SCREENSHOT:+"$BOARD_SCREENSHOT"}
