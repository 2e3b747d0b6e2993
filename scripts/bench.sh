#!/usr/bin/env bash
# Builds the benchmarks in release mode and prints one table. Every figure
# is a ratio measured side by side in the same run: medians, with the spread
# of the program's runs (lowest and highest against the median).
#   scripts/bench.sh [RUNS]   (start-up runs of each program, 10 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

install_packages "${BUILD_PACKAGES[@]}" valgrind xvfb xauth
build_preset bench >/dev/null
runs=${1:-10}
bench=build-bench/bench
cd "$bench"

echo "Site Scheduler benchmarks, $(date -u +%Y-%m-%d), $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1)"
echo
echo "| figure | program | plain floor | ratio | spread | target | verdict | bare floor | ratio |"
echo "|---|---|---|---|---|---|---|---|---|"
./bench_startup ./startup_program ./startup_plain ./startup_bare "$runs" offscreen
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" ./bench_startup ./startup_program ./startup_plain ./startup_bare "$runs" xcb
QT_QPA_PLATFORM=offscreen ./bench_screens ./screens_program ./screens_plain ./screens_bare 2>/dev/null
echo
echo "| growth series | sizes: median | exponent | target | verdict |"
echo "|---|---|---|---|---|"
QT_QPA_PLATFORM=offscreen ./bench_growth 2>/dev/null
echo
# The kept schedule's files are made here, on the disk of the build folder.
QT_QPA_PLATFORM=offscreen ./bench_schedule ./startup_schedule . "$runs" 2>/dev/null
# Reading the kept schedule against plain Qt SQL: one JSON line a figure.
QT_QPA_PLATFORM=offscreen ./bench_reading ./startup_schedule ./startup_plainschedule . 41 2>/dev/null
echo
# Each event goes through the real screens: 11,100 of them on each
# platform, about seven minutes each.
QT_QPA_PLATFORM=offscreen ./bench_today 10000 2>/dev/null
xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" ./bench_today 10000 2>/dev/null
