"""The board test's figures as data, in the benchmarks' shape (bench/results.py
reads them): one JSON file for the run, with its date, commit and machine.
Standard library only."""

import datetime
import json
import os
import random
import statistics
import subprocess


def spread(values):
    """The lowest and highest against the median, as the benchmarks say it."""
    middle = statistics.median(values)
    return "-%.0f%% +%.0f%%" % (100 * (middle - min(values)) / middle, 100 * (max(values) - middle) / middle)


def ratio_interval(program, floor, share=0.90, draws=4000):
    """How far the ratio of two series' medians could have come out
    otherwise with as many runs of each: the middle share of the ratios of
    the medians of series drawn again, with replacement, from the two
    (a percentile bootstrap). The same series give the same interval."""
    draw = random.Random(0)
    ratios = sorted(statistics.median(draw.choices(program, k=len(program)))
                    / statistics.median(draw.choices(floor, k=len(floor))) for _ in range(draws))
    cut = int(draws * (1 - share) / 2)
    return ratios[cut], ratios[draws - 1 - cut]


def machine():
    with open("/proc/cpuinfo") as f:
        models = [line.split(":", 1)[1].strip() for line in f if line.startswith("model name")]
    return "%d cores, %s" % (os.cpu_count(), models[0] if models else "unknown CPU")


def commit(folder):
    found = subprocess.run(["git", "-C", folder, "rev-parse", "HEAD"], capture_output=True, text=True)
    return found.stdout.strip() if found.returncode == 0 else "unknown"


class Figures:
    def __init__(self, table):
        self.table = table
        self.figures = []

    def add(self, figure, program, floor=None, floor_name=None, ratio=None, spread_text=None, target=None,
            verdict=None, detail=None):
        entry = {"table": self.table, "figure": figure, "program": program, "floor": floor,
                 "floor_name": floor_name, "ratio": ratio, "spread": spread_text, "target": target,
                 "verdict": verdict}
        if detail:
            entry["detail"] = detail
        self.figures.append(entry)

    def at_most(self, figure, program, target, **rest):
        """A figure beside the most it may be."""
        self.add(figure, program, target="<= %.2f" % target, verdict="met" if program <= target else "missed", **rest)

    def write(self, path, source_folder):
        run = {"date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d"),
               "commit": commit(source_folder), "machine": machine()}
        with open(path, "w", encoding="utf-8") as f:
            json.dump({"run": run, "figures": self.figures}, f, indent=2, ensure_ascii=False)
            f.write("\n")
