#!/usr/bin/env bash
# Runs the random-input test of the whole program for long: 100,000 actions
# by default, from a new seed or the one given; with --sanitize, in the
# build with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer.
#   scripts/monkey.sh [--sanitize] [SEED [ACTIONS]]
# A failure names its seed and action; run the same seed again, with
# MONKEY_VERBOSE=1 to see every action, to replay it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

preset=tests per_action=50
if [ "${1:-}" = --sanitize ]; then
    preset=sanitize per_action=250
    shift
    # The sanitize test preset's options; this run starts the test itself.
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:fast_unwind_on_malloc=0
    export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
install_packages "${BUILD_PACKAGES[@]}"
build_preset "$preset"
seed=${1:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
actions=${2:-100000}
# Qt Test stops a test function after five minutes unless told otherwise; a
# long run gets five minutes and then 50 ms an action, 250 ms in the slower
# sanitizer build.
export QTEST_FUNCTION_TIMEOUT=$((300000 + actions * per_action))
cd "build-$preset/tests"
QT_QPA_PLATFORM=offscreen MONKEY_SEED=$seed MONKEY_ACTIONS=$actions ./tst_monkey -maxwarnings 0
