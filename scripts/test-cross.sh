#!/usr/bin/env bash
# Cross-builds Site Scheduler and its tests for an ARM Debian target, with
# Debian's multi-arch packages, and runs every test under qemu's user-mode
# emulation on the offscreen platform, the package test among them.
#     scripts/test-cross.sh arm64|armhf
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

architecture=${1:-}
case "$architecture" in
    arm64 | armhf) ;;
    *)
        echo "usage: scripts/test-cross.sh arm64|armhf" >&2
        exit 2
        ;;
esac

install_cross_packages "$architecture" qemu-user
build_preset "$architecture"
run_tests "$architecture"
