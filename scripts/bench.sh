#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them. Every figure is a
# ratio measured side by side in the same run: medians, with the spread of
# the program's runs (lowest and highest against the median). Each benchmark
# prints its figures as JSON lines; this gathers one run's lines, with the
# run's date, commit and machine, into bench/figures/bench.json (the sync
# engine's into bench/figures/share.json, what sharing costs the program
# into bench/figures/sharing.json) and makes bench/RESULTS.md from
# every file in bench/figures/.
#   scripts/bench.sh [RUNS]           (start-up runs of each program, 10 by default)
#   scripts/bench.sh --quick [RUNS]   without the today panel's quarter of an
#                                     hour; its file stays in the build folder
#                                     and bench/figures/ is left alone
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh

quick=false
if [ "${1:-}" = --quick ]; then
    quick=true
    shift
fi
runs=${1:-10}
# The run's date and commit are those it starts from.
date=$(date -u +%Y-%m-%d)
commit=$(git rev-parse HEAD)
git diff --quiet HEAD -- . ':!bench/figures' ':!bench/RESULTS.md' \
    || echo "Uncommitted changes: the figures are not those of $commit alone" >&2

install_packages "${BUILD_PACKAGES[@]}" valgrind xvfb xauth
build_preset bench >/dev/null
root=$PWD
bench=build-bench/bench
lines=$root/$bench/figures.jsonl
# The share's figures go to a file of their own, so that a run of them
# alone (bench_share's own) replaces only them.
share_lines=$root/$bench/share.jsonl
sharing_lines=$root/$bench/sharing.jsonl
if $quick; then
    output=$root/$bench/bench-quick.json
    share_output=$root/$bench/share-quick.json
    sharing_output=$root/$bench/sharing-quick.json
else
    output=$root/bench/figures/bench.json
    share_output=$root/bench/figures/share.json
    sharing_output=$root/bench/figures/sharing.json
fi
: >"$lines"
: >"$share_lines"
: >"$sharing_lines"
on_xvfb() {
    xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" "$@"
}

cd "$bench"
./bench_startup ./startup_program ./startup_plain ./startup_bare "$runs" offscreen >>"$lines"
on_xvfb ./bench_startup ./startup_program ./startup_plain ./startup_bare "$runs" xcb >>"$lines"
QT_QPA_PLATFORM=offscreen ./bench_screens ./screens_program ./screens_plain ./screens_bare >>"$lines"
QT_QPA_PLATFORM=offscreen ./bench_growth >>"$lines"
# The kept schedule's files are made here, on the disk of the build folder.
QT_QPA_PLATFORM=offscreen ./bench_schedule ./startup_schedule . "$runs" >>"$lines"
# Reading the kept schedule against plain Qt SQL.
QT_QPA_PLATFORM=offscreen ./bench_reading ./startup_schedule ./startup_plainschedule . 41 >>"$lines"
# A change and a removal in the schedule file against a keep, on the disk
# of the build folder, since each is synced.
QT_QPA_PLATFORM=offscreen ./bench_editing . >>"$lines"
# The day's events under "Today" as they grow: start-up with 1,000 to
# 100,000 of them kept, and one Accept beside 0 to 274 rows. Their schedules
# are made in memory, since one made on the disk syncs at every event.
QT_QPA_PLATFORM=offscreen ./bench_todaystart ./startup_schedule /dev/shm 5 >>"$lines"
on_xvfb env QT_QPA_PLATFORM=xcb ./bench_todaystart ./startup_schedule /dev/shm 5 >>"$lines"
QT_QPA_PLATFORM=offscreen ./bench_todayaccept /dev/shm >>"$lines"
# The sync engine against Debian's radicale over TLS on loopback, which
# BUILD_PACKAGES installs with openssl; said and left out where it is not.
if [ -x /usr/bin/radicale ]; then
    ./bench_share 3 >>"$share_lines"
else
    echo "Share figures skipped: /usr/bin/radicale is not installed" >&2
fi
# What sharing costs the program: start-up with --share against --schedule
# alone, and the kiosk's window through a first sync of 10,000 events from
# radicale and the next start on them (left out, and said, without
# radicale). Its files are made on the disk of the build folder.
QT_QPA_PLATFORM=offscreen ./bench_sharing ./startup_share ./startup_sharepaint . "$runs" >>"$sharing_lines"
if ! $quick; then
    # Each event goes through the real screens: 11,100 of them on each
    # platform, about seven minutes each.
    QT_QPA_PLATFORM=offscreen ./bench_today 10000 >>"$lines"
    on_xvfb ./bench_today 10000 >>"$lines"
fi
cd "$root"

machine="$(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1)"
mkdir -p "$(dirname "$output")"
/usr/bin/python3 bench/results.py gather "$lines" "$output" \
    --date "$date" --commit "$commit" --machine "$machine"
outputs=("$output")
if [ -s "$share_lines" ]; then
    /usr/bin/python3 bench/results.py gather "$share_lines" "$share_output" \
        --date "$date" --commit "$commit" --machine "$machine"
    outputs+=("$share_output")
fi
if [ -s "$sharing_lines" ]; then
    /usr/bin/python3 bench/results.py gather "$sharing_lines" "$sharing_output" \
        --date "$date" --commit "$commit" --machine "$machine"
    outputs+=("$sharing_output")
fi
if $quick; then
    /usr/bin/python3 bench/results.py write --figures "${outputs[@]}" --results -
else
    /usr/bin/python3 bench/results.py write
fi
