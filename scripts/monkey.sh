#!/usr/bin/env bash
# Runs the random-input test of the whole program for long: 100,000 actions
# by default, from a new seed or the one given.
#   scripts/monkey.sh [SEED [ACTIONS]]
# A failure names its seed and action; run the same seed again, with
# MONKEY_VERBOSE=1 to see every action, to replay it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

install_packages "${BUILD_PACKAGES[@]}"
build_into build-tests -DBUILD_TESTING=ON
seed=${1:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
actions=${2:-100000}
cd build-tests/tests
QT_QPA_PLATFORM=offscreen MONKEY_SEED=$seed MONKEY_ACTIONS=$actions ./tst_monkey -maxwarnings 0
