#!/usr/bin/env python3
"""Boots the board image under qemu's -M virt board and uses the scheduler on
the emulated screen as a person would: taps sent as the tablet's absolute
positions and button presses over QMP, and what the screen shows read from
QMP screen dumps. Commands in the guest (a crash, the service's state, the
console's text) go through QEMU's guest agent. Then boots the same image with
the kiosk start masked, to the serial console's login prompt, in turn with
more kiosk boots, and reports the medians of both times from power-on.

The kiosk boot makes an event by taps, reads the service's exposure and the
program's privileges, crashes the program and times its return, crashes the
program and the benchmarks' plain Qt window in turn under the same kiosk
unit, crashes it in a loop until the kiosk gives up, and switches the kiosk
off; Quit, the loop and the switching off must show the first console's
login prompt. A power cut is followed by a boot that must check and mend
the root file system, and a board without a screen must give up with the
toolkit's reason. On armhf, slower, the crash loop and the power cut are
left out. Last, a copy of the image boots at 800x480 and is used with a
finger on the touch screen that the image makes for the test: one event
made by taps, each screen covering the display, the board switched off as
soon as Accept's row shows, and the event found under "Today" after the
next boot, and in View.

Its parts: emulator.py (qemu, QMP and the guest agent), screens.py (the
screen dumps and what reads them), finger.py (the touch screen),
scenarios.py (what is done and checked), checks.py (the checks' named
results and their summary) and figures.py (the figures as data). Every
check is a named result; a failed check does not stop the checks after it,
and a scenario whose board is gone stops alone. The run ends with every
check's result, and fails if any failed.

With BOARD_TOUR set to a folder, the kiosk's screens at 800x480 are saved
there as kiosk-*.png.

    board_test.py arm64|armhf IMAGE_FOLDER WORK_FOLDER FIGURES.json [SCREENSHOT.png]

The figures are written to FIGURES.json in the benchmarks' shape (table
"Board arm64" or "Board armhf"). Taps are placed from what the screen
shows: the picture buttons' tiles, the list's white ground, the calendar's
selected day, the Accept picture's green tick. The last screen dumps of
each boot and the serial logs stay in WORK_FOLDER.
"""

import os
import sys

import scenarios
from checks import Checks
from figures import Figures

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    if len(sys.argv) < 5 or sys.argv[1] not in ("arm64", "armhf"):
        print("usage: board_test.py arm64|armhf IMAGE_FOLDER WORK_FOLDER FIGURES.json [SCREENSHOT.png]",
              file=sys.stderr)
        return 2
    machine, image, work, figures_path = sys.argv[1:5]
    screenshot = sys.argv[5] if len(sys.argv) > 5 else None
    os.makedirs(work, exist_ok=True)
    checks = Checks()
    figures = Figures("Board " + machine)
    run = scenarios.Run(machine, image, work, checks, figures, screenshot, os.environ.get("BOARD_TOUR"))
    for name, body, arguments in scenarios.all_scenarios(run):
        checks.scenario_run(name, body, *arguments)
    scenarios.boot_figures(run)
    scenarios.image_figures(run)
    figures.write(figures_path, HERE)
    for figure in figures.figures:
        print("board: %s: %s" % (figure["figure"], ", ".join(
            "%s %s" % (key, figure[key]) for key in ("program", "floor", "ratio", "spread", "target", "verdict",
                                                    "detail") if figure.get(key) is not None)))
    checks.summary()
    print("board: the figures are in %s" % os.path.abspath(figures_path))
    if checks.failed():
        print("FAIL: %d of %d checks failed; screen dumps and serial logs are in %s"
              % (len(checks.failed()), len(checks.results), work))
        return 1
    print("PASS: the scheduler came up on the board's screen and a whole event was made by taps, with the tablet"
          " and with a finger at %dx%d, and kept through a power cut" % scenarios.PANEL)
    return 0


if __name__ == "__main__":
    sys.exit(main())
