#!/usr/bin/env bash
# Builds Site Scheduler and its tests with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer, and runs every test under them.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

install_packages "${BUILD_PACKAGES[@]}"
build_preset sanitize
run_tests sanitize
