#!/usr/bin/env bash
# Builds Site Scheduler and its tests with Qt 5.15 instead of Qt 6, from the
# same source, and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

install_packages "${QT5_BUILD_PACKAGES[@]}"
build_preset qt5
run_tests qt5
