#!/usr/bin/env bash
# Retakes README.md's screenshots from the real program in a virtual X server.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
install_packages "${BUILD_PACKAGES[@]}" xvfb xauth
build_preset tools
mkdir -p docs/tour
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" build-tools/tools/tour docs/tour
echo "Screenshots saved in docs/tour/."
