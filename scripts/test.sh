#!/usr/bin/env bash
# Builds Site Scheduler with its tests and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

install_packages "${BUILD_PACKAGES[@]}"
build_preset tests
run_tests tests
