#!/usr/bin/env bash
# Builds Site Scheduler and its tests with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer, and runs every test under them.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

install_packages "${BUILD_PACKAGES[@]}"
build_into build-sanitize -DBUILD_TESTING=ON -DSITESCHEDULER_SANITIZE=ON
# Qt is built without frame pointers: only the slow unwinder sees whole stacks.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:fast_unwind_on_malloc=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_tests build-sanitize
