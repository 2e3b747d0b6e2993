#!/usr/bin/env bash
# Static analysis of our sources (clang-tidy with .clang-tidy, cppcheck) and
# a check that every source is formatted as .clang-format says. Any finding
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

install_packages "${BUILD_PACKAGES[@]}" clang-tidy clang-format cppcheck
# The build generates the forms' headers that the analysis reads.
build_preset lint

# Every source in every room of src/, and every file that clang-format
# reads, wherever it lies below its folder.
mapfile -t sources < <(find src -name '*.cpp' | sort)
mapfile -t formatted < <(find src tests tools bench -name '*.cpp' -o -name '*.h' | sort)

# GCC's default dialect is C++17 already, so CMake names none; clang's is not.
clang-tidy -p build-lint --extra-arg=-std=c++17 --quiet "${sources[@]}"
cppcheck --enable=warning,style,performance,portability --std=c++17 --library=qt \
    --inline-suppr --quiet --error-exitcode=1 -I src src
clang-format --dry-run --Werror "${formatted[@]}"
echo "No findings."
