#!/usr/bin/env bash
# Runs a whole session (start, a creation chain, View, a day's details, Quit)
# under valgrind's memcheck: no invalid access, no use of uninitialised
# values, and no definite leak but the events the program keeps on purpose.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

install_packages "${BUILD_PACKAGES[@]}" valgrind
build_preset tests
cd build-tests/tests/work/tst_system
QT_QPA_PLATFORM=offscreen valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite \
    --error-exitcode=1 --num-callers=30 --suppressions="$OLDPWD/tests/valgrind.supp" \
    ../../tst_system wholeSessionEndsWithQuit
