#!/usr/bin/env bash
# Redraws the pictures in appdata/ from tools/drawpictures.cpp.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
install_packages "${BUILD_PACKAGES[@]}"
cmake --preset tools >/dev/null
cmake --build --preset tools --target drawpictures -j"$(nproc)"
QT_QPA_PLATFORM=offscreen build-tools/tools/drawpictures appdata
echo "Pictures redrawn in appdata/."
