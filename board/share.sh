#!/usr/bin/env bash
# The shared schedule's board test: builds the board image of the
# architecture given (board/image.sh), then runs board/share_test.py inside a
# network namespace of its own, loopback alone, where the CalDAV server and
# both boards run. Needs root. On failure the screen dumps, the serial logs
# and the server's log stay in WORK_FOLDER/run.
#     board/share.sh arm64|armhf WORK_FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."

architecture=${1:-}
work=${2:-}
case "$architecture" in
    arm64 | armhf) ;;
    *)
        echo "usage: board/share.sh arm64|armhf WORK_FOLDER" >&2
        exit 2
        ;;
esac
[ -n "$work" ] || { echo "usage: board/share.sh arm64|armhf WORK_FOLDER" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "board/share.sh needs root" >&2; exit 1; }
bash board/image.sh "$architecture" "$work/image"
rm -rf "$work/run"
# The image is made outside the namespace, where Debian's archive is
# reached; nothing after it reaches beyond the namespace.
unshare --net -- /bin/sh -c 'ip link set lo up && exec /usr/bin/python3 -B board/share_test.py "$@"' share \
    "$architecture" "$work/image" "$work/run"
