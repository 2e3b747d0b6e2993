"""The board test's scenarios: each boots the image and uses it as a person
would, its checks named results (checks.py) and its measures figures
(figures.py). Standard library only."""

import os
import statistics
import subprocess
import time

import screens
from emulator import Board
from figures import ratio_interval, spread

# What the kiosk's service may be given, as systemd-analyze reckons its
# exposure (0 none, 10 all), and the groups its program may run in.
SECURITY_TARGET = 1.0
KIOSK_GROUPS = {"sitescheduler", "video", "input"}
# The restart against its floor: crashes of each, the program's and the
# floor's in turn, and the most the program's median may be over the
# floor's. A single crash lies tens of per cent from its series' median,
# so the figure gives the ratio's interval too
# (docs/decisions/restart-figure-interval.md).
FLOOR_CRASHES = 7
FLOOR_RATIO_TARGET = 1.10
# The floor runs under the kiosk unit in the program's place, by a drop-in
# in systemd's runtime folder that the next boot has forgotten; the
# program's series has the same drop-in but for the floor's ExecStart.
SERIES_DROP_IN = "/run/systemd/system/sitescheduler-kiosk.service.d/restart-series.conf"
FLOOR_PROGRAM = "/usr/local/lib/sitescheduler-floor"
# Boots of each kind for the boot figures: their medians are compared.
BOOTS = 3
# The crashes in a row that end the kiosk for good.
CRASH_LOOP = 5
# The kiosk on a 7-inch site panel: the screen's pixels, its diagonal as the
# kiosk unit's setting gives it to the program (the emulated screen reports
# its size at 100 dpi), and the spots a gloved finger misses by. The touch
# screen's glass is of the same size (board/sitescheduler-touch.desc).
PANEL = (800, 480)
PANEL_INCHES = 7
PANEL_PIXELS_PER_MM = (PANEL[0] ** 2 + PANEL[1] ** 2) ** 0.5 / (PANEL_INCHES * 25.4)
# A finger's target, and the pixel at its edge that Fusion leaves out of a
# button's drawn frame.
TARGET_MM = 9
FRAME_EDGE_PIXELS = 1
# The kiosk's schedule, as its unit names it.
SCHEDULE = "/var/lib/sitescheduler/schedule.db"
DOUBLE_TAP_DRIFT_MM = 2.0
# A double tap's date picker comes within this long, or the double tap was
# lost.
DRIFT_SECONDS = 15
# The board is switched off as soon as Accept's row shows under Today: the
# event must be on the disk before the screen shows it. A person switches
# the board off within this long of Accept; a row that takes longer to show
# is reported.
POWER_CUT_SECONDS = 1.0
# The row must show within this long of the Accept tap.
ROW_SECONDS = 20
# The emulated screen is read this often while the board waits for Accept's
# row, to switch it off as soon as the row shows.
POWER_CUT_POLL_SECONDS = 0.05

KIOSK = "sitescheduler-kiosk.service"


class Run:
    """What the scenarios share: the board's make, the image, the work
    folder, the checks, the figures and what the boots measured."""

    def __init__(self, machine, image, work, checks, figures, screenshot=None, tour=None):
        self.machine = machine
        self.image = image
        self.work = work
        self.checks = checks
        self.figures = figures
        self.screenshot = screenshot
        self.tour = tour
        self.full = machine == "arm64"
        self.windows = []
        self.logins = []
        self.power_cut_disk = None
        self.panel = None

    def board(self, name, kernel_options, **options):
        return Board(self.machine, self.image, self.work, name, kernel_options, **options)


# In the guest.


def kiosk_property(board, name):
    return board.guest_ok("systemctl show -p %s --value %s" % (name, KIOSK)).strip()


def kiosk_pid(board):
    code, output = board.guest("pidof -s sitescheduler")
    return int(output) if code == 0 and output.strip() else None


def main_pid(board):
    """The kiosk unit's program, whichever program the unit runs."""
    pid = int(kiosk_property(board, "MainPID") or "0")
    assert pid, "the kiosk unit runs no program"
    return pid


def wait_for_finger(board, timeout=60):
    """Waits until the kiosk's program holds the test's touch screen open.
    The touch screen is made late in the boot, and plays the taps sent to
    it at once, whether or not a program reads it yet: a tap sent before
    the kiosk has opened it is lost."""
    holds = ('for d in /sys/class/input/event*; do [ "$(cat $d/device/name)" = sitescheduler-touch ]'
             ' && ls -l /proc/$(pidof -s sitescheduler)/fd | grep -q "/dev/input/${d##*/}$" && exit 0; done; exit 1')
    deadline = time.monotonic() + timeout
    while board.guest(holds)[0] != 0:
        if time.monotonic() > deadline:
            raise AssertionError("the kiosk did not open the touch screen within %d s" % timeout)
        time.sleep(0.5)


def login_prompt(board, shown):
    """Whether the first console shows its login prompt: the console's text
    ends in "login: " at its cursor, and the screen dump shows the text
    console (mostly black) with text drawn on the cursor's line."""
    header = board.guest_ok("head -c 4 /dev/vcsa1 | od -An -tu1").split()
    lines, columns, x, y = (int(v) for v in header)
    text = board.guest_ok("cat /dev/vcs1")
    row = text[y * columns : y * columns + columns] if len(text) >= (y + 1) * columns else ""
    if not row[:x].rstrip().endswith("login:"):
        return False
    return screens.console_cursor_line(shown, lines, columns, x, y)


def wait_for_login_prompt(board, what, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if login_prompt(board, board.screen()):
            return
        time.sleep(0.5)
    raise AssertionError("%s: the first console shows no login prompt within %d s (last dump %s; %s)"
                         % (what, timeout, board.last_dump(),
                            board.guest("systemctl status --no-pager sitescheduler-kiosk getty@tty1 | tail -n 20")[1]))


def check_ended_with_success(board, what):
    """The kiosk's unit has ended, its program with status 0, and is not
    started again."""
    ending = "%s %s %s" % (kiosk_property(board, "ActiveState"), kiosk_property(board, "Result"),
                           kiosk_property(board, "ExecMainStatus"))
    if ending != "inactive success 0":
        raise AssertionError("%s the kiosk ended %s, not inactive success 0" % (what, ending))


def kiosk_started(board):
    """When the kiosk's unit first started, on the board's own seconds: the
    guest's clock, against which the board's seconds are read once."""
    asked = board.seconds()
    uptime = float(board.guest_ok("cut -d ' ' -f 1 /proc/uptime").strip())
    offset = (asked + board.seconds()) / 2 - uptime
    started = kiosk_property(board, "ExecMainStartTimestampMonotonic")
    return int(started) / 1e6 + offset


def crash(board, pid):
    """SIGSEGV to the program: the board's seconds just before it, and the
    guest's clock at it. The guest's clock is read by the shell's own read
    and the signal sent by its own kill, with no program started between
    them; the board's seconds are taken once the agent answers, just before
    the command."""
    board.agent.wait(300)
    killed = board.seconds()
    guest_killed = float(board.guest_ok("read up rest </proc/uptime; kill -SEGV %d; echo $up" % pid).split()[0])
    return killed, guest_killed


def restart_split(board, guest_killed, restart):
    """Where a crash's restart of restart seconds went, from the journal's
    last exit and start of the kiosk's program on the guest's clock: kill to
    exit (the core file), exit to start, and start to paint, in seconds; None
    where the journal does not have both."""
    journal = board.guest_ok("journalctl -b -u %s -o short-monotonic --no-pager" % KIOSK)
    moments = {}
    for line in journal.splitlines():
        for mark, name in (("Main process exited", "exited"), ("Started ", "started")):
            if mark in line and line.startswith("["):
                moments[name] = float(line[1 : line.index("]")])
    if "exited" not in moments or "started" not in moments:
        return None
    return (moments["exited"] - guest_killed, moments["started"] - moments["exited"],
            restart - (moments["started"] - guest_killed))


# The kiosk boot: the event by taps, the lockdown, the crashes and the
# endings.


def kiosk_boot(run):
    checks = run.checks
    board = run.board("kiosk", "sitescheduler.report")
    try:
        # The first kiosk boot is one of the boot figures' kiosk boots too.
        seen = checks.run("the main window comes at power-on", board.first_seen, "the main window",
                          screens.kiosk_alone, 600, says=lambda s: "%.1f s" % s)
        if seen:
            run.windows.append(seen.value)
            cold = checks.run("the kiosk unit's start is read from systemd", kiosk_started, board)
            if cold:
                run.figures.add("the kiosk unit's start to its painted main window at boot, s",
                                round(seen.value - cold.value, 2))
        make_event_by_taps(run, board)
        board_report(run, board)
        lockdown(run, board)
        crash_restart(run, board)
        restart_against_floor(run, board)
        tap_quit(run, board)
        if run.full:
            crash_loop(run, board)
        switch_off(run, board)
    finally:
        board.stop()


def make_event_by_taps(run, board):
    """Add, a double tap on the first type, today, Accept: a new row under
    Today. Each screen of the chain covers the display."""
    checks = run.checks
    rest = "the rest of the event by taps"
    main = checks.run("the main window stands alone before the taps", board.wait_for, "the main window",
                      screens.kiosk_alone, 60)
    if not main:
        return checks.not_run(rest, "no main window")
    main = main.value
    rows_before = screens.today_rows(main)

    def three_tiles():
        tiles = screens.top_tiles(main)
        assert len(tiles) == 3, "expected Add, View and Quit along the top, found %d tiles" % len(tiles)
        return tiles

    tiles = checks.run("Add, View and Quit stand along the top", three_tiles)
    if not tiles:
        return checks.not_run(rest, "no Add to tap")

    def add():
        board.tap(main, *tiles.value[0])
        return board.wait_for("the event-type picker", lambda s: screens.white_ground(s) is not None, 60)

    picker = checks.run("a tap on Add opens the event-type picker", add)
    if not picker:
        return checks.not_run(rest, "no event-type picker")
    picker = picker.value
    checks.run("the event-type picker covers the display", screens.check_covers, "the event-type picker", picker,
               main, says=str)

    def double_tap():
        # The first type: the top left of the list's white ground.
        white = screens.white_ground(picker)
        board.double_tap(picker, min(p[0] for p in white) + 40, min(p[1] for p in white) + 30)
        return board.wait_for("the date picker", screens.date_picker, 60)

    dates = checks.run("a double tap on the first type opens the date picker", double_tap)
    if not dates:
        return checks.not_run(rest, "no date picker")
    dates = dates.value
    checks.run("the date picker covers the display", screens.check_covers, "the date picker", dates, picker, says=str)

    def today():
        board.tap(dates, *screens.selected_day(dates))
        return board.wait_for("the time editor", screens.time_editor, 60)

    editor = checks.run("a tap on the selected day, today, opens the time editor", today)
    if not editor:
        return checks.not_run(rest, "no time editor")
    editor = editor.value
    checks.run("the time editor covers the display", screens.check_covers, "the time editor", editor, dates, says=str)

    def accept():
        board.tap(editor, *screens.centre(screens.ticks(editor)))
        return board.wait_for("a new row under Today",
                              lambda s: screens.main_window(s) and not screens.ticks(s)
                              and screens.today_rows(s) > rows_before + screens.ROW_TEXT_PIXELS, 60)

    after = checks.run("a tap on Accept puts a new row under Today", accept)
    if after and run.screenshot:
        after.value.save_png(run.screenshot)


def board_report(run, board):
    """The figures of the program that made the event, before any crash:
    its resident memory and where the boot's time went, on the serial
    console (board/sitescheduler-board-report)."""
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline and "board: Startup" not in board.serial_text():
        time.sleep(1)
    time.sleep(3)
    lines = [line.split("board: ", 1)[1] for line in board.serial_text().splitlines()
             if "board: " in line and line.split("board: ", 1)[1].startswith(("VmRSS", "Startup", "blame"))]
    for line in lines:
        print("board: " + line)
    for line in lines:
        if line.startswith("VmRSS"):
            run.figures.add("the program's resident memory once its window is up, MiB",
                            round(int(line.split()[1]) / 1024, 1))
        elif line.startswith("Startup"):
            total = line.rsplit("= ", 1)[-1]
            seconds = float(total[:-1]) if total.endswith("s") and total[:-1].replace(".", "", 1).isdigit() else None
            run.figures.add("systemd's boot time to its default target (systemd-analyze), s", seconds, detail=line)


def lockdown(run, board):
    """The installed unit's exposure, and what the running program holds:
    no privileges to gain, no capabilities, only the groups it needs."""

    def exposure():
        output = board.guest_ok("systemd-analyze security %s | tail -n 1" % KIOSK)
        score = float(output.split(KIOSK + ":", 1)[1].split()[0])
        run.figures.at_most("systemd-analyze security exposure of the kiosk unit (0 none, 10 all)", score,
                            SECURITY_TARGET)
        assert score <= SECURITY_TARGET, "systemd-analyze security gives the kiosk %.1f, above %.1f" % (
            score, SECURITY_TARGET)
        return score

    run.checks.run("systemd-analyze security gives the kiosk at most %.1f" % SECURITY_TARGET, exposure,
                   says=lambda s: "%.1f" % s)

    def privileges():
        pid = kiosk_pid(board)
        assert pid, "no kiosk program runs"
        status = dict(line.split(":", 1) for line in board.guest_ok("cat /proc/%d/status" % pid).splitlines()
                      if ":" in line)
        fields = {name: status.get(name, "").strip() for name in ("NoNewPrivs", "CapEff", "CapBnd", "CapPrm", "Groups")}
        groups = set(board.guest_ok("for g in %s; do getent group $g | cut -d: -f1; done" % fields["Groups"]).split())
        held = "NoNewPrivs %s, CapEff %s, CapBnd %s, groups %s" % (
            fields["NoNewPrivs"], fields["CapEff"], fields["CapBnd"], " ".join(sorted(groups)))
        if fields["NoNewPrivs"] != "1":
            raise AssertionError("the kiosk's program may gain privileges: NoNewPrivs %s" % fields["NoNewPrivs"])
        for name in ("CapEff", "CapBnd", "CapPrm"):
            if int(fields[name] or "1", 16) != 0:
                raise AssertionError("the kiosk's program holds capabilities: %s %s" % (name, fields[name]))
        if not groups <= KIOSK_GROUPS or not {"video", "input"} <= groups:
            raise AssertionError("the kiosk's program runs in the groups %s" % " ".join(sorted(groups)))
        return held

    run.checks.run("the kiosk's program gains no privileges, holds no capabilities, runs in video and input alone",
                   privileges, says=str)


def crash_restart(run, board):
    """A SIGSEGV while a screen is open over the main window: the main
    window is back alone, painted by a new program, and the seconds it took
    are reported; the crash left a core file in the kiosk's crash folder."""
    checks = run.checks
    rest = "the rest of the crash's restart"

    def crashed():
        main = board.wait_for("the main window", screens.kiosk_alone, 60)
        tiles = screens.top_tiles(main)
        board.tap(main, *tiles[0])
        board.wait_for("the event-type picker", lambda s: screens.white_ground(s) is not None, 60)
        before = kiosk_pid(board)
        killed, guest_killed = crash(board, before)
        back = board.first_seen("the main window after the crash", screens.kiosk_alone, 60)
        restart = back - killed
        parts = restart_split(board, guest_killed, restart)
        split = parts and "kill to exit (the core file) %.1f s, exit to start %.1f s, start to paint %.1f s" % parts
        # Its seconds are reported: what the restart is held to is its ratio
        # to the plain window's under the same unit, measured below.
        run.figures.add("crash (SIGSEGV) with a screen open to the painted main window, s", round(restart, 2),
                        detail=split)
        after = kiosk_pid(board)
        if after is None or after == before:
            raise AssertionError("no new program after the crash")
        return tiles, restart

    done = checks.run("a crash (SIGSEGV) brings the main window back alone, painted by a new program", crashed,
                      says=lambda v: "%.1f s" % v[1])
    if not done:
        checks.not_run(rest, "no restart after the crash")
        return
    tiles = done.value[0]

    def core():
        size = int(board.guest_ok("stat -c %s /var/lib/sitescheduler/crash/core 2>/dev/null || echo 0").strip())
        run.figures.add("the crash's core file, bytes", size)
        assert size, "the crash left no core file in /var/lib/sitescheduler/crash"
        return size

    checks.run("the crash leaves a core file in the kiosk's crash folder", core, says=lambda s: "%d bytes" % s)

    def taps():
        # Add, on the spot of the tap before the crash.
        again = board.wait_for("the main window after the crash", screens.kiosk_alone, 60)
        board.tap(again, *tiles[0])
        board.wait_for("the event-type picker after the crash", lambda s: screens.white_ground(s) is not None, 30)

    checks.run("the new program takes taps: Add opens the event-type picker", taps)

    def afresh():
        board.guest_ok("systemctl restart %s" % KIOSK)
        board.wait_for("the main window after the restart", screens.kiosk_alone, 60)

    checks.run("the kiosk restarted comes back on its main window", afresh)


def restart_against_floor(run, board):
    """Crashes (SIGSEGV) of the program and of the plain Qt window of the
    same kind (the benchmarks' startup_plain), in turn, each under the same
    kiosk unit on the same board: the floor runs by a drop-in that points
    the unit's ExecStart at it. Each crash is timed from the kill to the
    first dump that shows the new window, on a screen blanked just before
    the kill, so that the window still standing from the crashed program is
    never taken for the new one."""
    checks = run.checks
    # The toolkit's linuxfb fills the screen with either window, and the
    # floor's looks as the program's main window does: both are told by the
    # same test, and which program painted it by the unit's process.
    programs = {"program": "/usr/bin/sitescheduler", "floor": FLOOR_PROGRAM}
    times = {"program": [], "floor": []}
    # Each crash's split (restart_split) and its core file's size, so that
    # the figure says where the two differ.
    splits = {"program": [], "floor": []}
    cores = {"program": [], "floor": []}

    def configure(kind):
        # Both series run by a drop-in, the same but for the floor's
        # ExecStart. The toolkit's linuxfb ends a program on SIGTERM with
        # status 1, which the program itself makes an end with success: the
        # drop-in takes that status for success, so that the floor's stop on
        # the way to the program's series ends as the program's own stops
        # do, and brings no login prompt over the program started after it.
        lines = ["[Service]"] + (["ExecStart=", "ExecStart=" + FLOOR_PROGRAM] if kind == "floor" else [])
        drop_in = "\\n".join(lines + ["SuccessExitStatus=1", ""])
        board.guest_ok("mkdir -p %s && printf '%s' >%s" % (os.path.dirname(SERIES_DROP_IN), drop_in, SERIES_DROP_IN))
        # Each series' starts are its own, not the crash loop's.
        board.guest_ok("systemctl daemon-reload; systemctl reset-failed %s; systemctl restart %s" % (KIOSK, KIOSK))

    def runs(kind):
        pid = main_pid(board)
        exe = board.guest_ok("readlink /proc/%d/exe" % pid).strip()
        assert exe == programs[kind], "the kiosk unit runs %s, not the %s" % (exe, kind)
        return pid

    def one(kind):
        try:
            configure(kind)
            board.wait_for("the %s's window" % kind, screens.kiosk_alone, 120)
            pid = runs(kind)
            board.guest_ok("dd if=/dev/zero of=/dev/fb0 bs=65536 2>/dev/null; true")
            board.wait_for("a blanked screen", screens.blank, 20)
            killed, guest_killed = crash(board, pid)
            back = board.first_seen("the %s's window after the crash" % kind, screens.kiosk_alone, 60)
            assert runs(kind) != pid, "no new %s after the crash" % kind
            parts = restart_split(board, guest_killed, back - killed)
            if parts:
                splits[kind].append(parts)
            cores[kind].append(int(board.guest_ok("stat -c %s /var/lib/sitescheduler/crash/core 2>/dev/null"
                                                  " || echo 0").strip()))
        except AssertionError as failure:
            journal = board.guest("journalctl -b -u %s -u getty@tty1.service -n 12 --no-pager" % KIOSK)[1]
            raise AssertionError("%s; the journal's last lines: %s" % (failure, " | ".join(journal.splitlines())))
        times[kind].append(back - killed)
        return back - killed

    for round_ in range(FLOOR_CRASHES):
        for kind in ("program", "floor"):
            checks.run("crash %d of %d of the %s under the kiosk unit: its window painted again" % (
                round_ + 1, FLOOR_CRASHES, kind), one, kind, says=lambda s: "%.2f s" % s)

    def back_to_program():
        # The floor stopped by the program's series' drop-in, which then
        # goes, with no restart: the program runs on under the unit as
        # installed.
        configure("program")
        board.wait_for("the main window", screens.kiosk_alone, 120)
        runs("program")
        board.guest_ok("rm -f %s; systemctl daemon-reload" % SERIES_DROP_IN)

    checks.run("the kiosk unit runs the program again on its main window", back_to_program)
    if times["program"] and times["floor"]:
        program, floor = statistics.median(times["program"]), statistics.median(times["floor"])
        ratio = program / floor
        low, high = ratio_interval(times["program"], times["floor"])
        run.figures.add("crash (SIGSEGV) to the painted window under the kiosk unit, median s, program over floor",
                        round(program, 3), floor=round(floor, 3),
                        floor_name="plain Qt window (bench/startup_plain) under the same unit",
                        ratio=round(ratio, 3), spread_text=spread(times["program"]),
                        target="<= %.2f" % FLOOR_RATIO_TARGET,
                        verdict="met" if ratio <= FLOOR_RATIO_TARGET else "missed",
                        detail="program %s; floor %s (s, in turn); the ratio's 90%% bootstrap interval %.3f to %.3f;"
                        " %s" % (" ".join("%.2f" % t for t in times["program"]),
                                 " ".join("%.2f" % t for t in times["floor"]), low, high,
                                 "; ".join(series_medians(kind, splits, cores) for kind in ("program", "floor"))))


def series_medians(kind, splits, cores):
    """The medians of a series' splits and its core file's size."""
    text = "%s median" % kind
    if splits[kind]:
        parts = [statistics.median(part[i] for part in splits[kind]) for i in range(3)]
        text += " kill to exit %.2f s, exit to start %.2f s, start to paint %.2f s," % tuple(parts)
    return text + " core file %.1f MB" % (statistics.median(cores[kind]) / 1e6 if cores[kind] else 0)


def tap_quit(run, board):
    """Quit, tapped on the main window, asks whether to leave the kiosk;
    Leave ends the program with success, it is not started again, and the
    first console's login prompt comes back. Then the kiosk is started
    again, as the README says."""
    checks = run.checks

    def tapped():
        main = board.wait_for("the main window before Quit", screens.kiosk_alone, 60)
        tiles = screens.top_tiles(main)
        board.tap(main, *tiles[-1])
        asked = board.wait_for("the question whether to leave, after Quit", screens.leave_question, 60)
        at = board.seconds()
        board.tap(asked, *screens.leave_tile(asked))
        wait_for_login_prompt(board, "after Leave")
        seconds = board.seconds() - at
        run.figures.add("Leave to the first console's login prompt, s", round(seconds, 2))
        return seconds

    checks.run("Quit asks, and Leave brings the first console's login prompt", tapped,
               says=lambda s: "%.1f s" % s)
    checks.run("after Quit the kiosk ended with success", check_ended_with_success, board, "after Quit")

    def again():
        board.guest_ok("systemctl start %s" % KIOSK)
        board.wait_for("the main window, started again after Quit", screens.kiosk_alone, 120)

    checks.run("the kiosk started again after Quit shows its main window", again)


def crash_loop(run, board):
    """Quick crashes in a row, each as soon as the new program runs: the
    kiosk gives up after the last, the journal says why, and the first
    console shows its login prompt."""
    checks = run.checks

    def crashes():
        # The count starts afresh with a start, as at boot: earlier crashes
        # of this boot are not the loop's. A stop, then a start, as a person
        # would switch it off and on: the stop brings the login prompt,
        # which the start takes away again.
        board.guest_ok("systemctl stop %s; systemctl reset-failed %s; systemctl start %s" % (KIOSK, KIOSK, KIOSK))
        previous = None
        for crash_number in range(CRASH_LOOP):
            deadline = time.monotonic() + 60
            pid = kiosk_pid(board)
            while (pid is None or pid == previous) and time.monotonic() < deadline:
                time.sleep(0.2)
                pid = kiosk_pid(board)
            if pid is None or pid == previous:
                raise AssertionError("the kiosk was not started again after crash %d of %d"
                                     % (crash_number, CRASH_LOOP))
            board.guest_ok("kill -SEGV %d" % pid)
            previous = pid

    checks.run("%d quick crashes in a row, each of a new program" % CRASH_LOOP, crashes)

    def gave_up():
        deadline = time.monotonic() + 60
        while kiosk_property(board, "ActiveState") != "failed" and time.monotonic() < deadline:
            time.sleep(0.5)
        # systemd keeps the last crash's result; the journal says it gave up.
        state = "%s %s" % (kiosk_property(board, "ActiveState"), kiosk_property(board, "NRestarts"))
        if state != "failed %d" % CRASH_LOOP:
            raise AssertionError("after %d crashes the kiosk is %s, not failed after %d restarts"
                                 % (CRASH_LOOP, state, CRASH_LOOP))

    checks.run("after %d crashes the kiosk has failed after %d restarts" % (CRASH_LOOP, CRASH_LOOP), gave_up)

    def journal_says():
        journal = board.guest_ok("journalctl -b -u %s -o cat --no-pager" % KIOSK)
        for reason in ("status=11/SEGV", "Start request repeated too quickly"):
            if reason not in journal:
                raise AssertionError("the journal does not say %r after the crash loop" % reason)

    checks.run("the journal says the crash loop's signal and that systemd gave up", journal_says)
    checks.run("after the crash loop the first console shows its login prompt", wait_for_login_prompt, board,
               "after %d crashes" % CRASH_LOOP)


def switch_off(run, board):
    """The kiosk started again, restarted, stopped and started soon after, then
    switched off as the README says: the program ends with success on
    SIGTERM, and the login prompt comes back, after the switching off and
    not after the restart or the start."""
    checks = run.checks

    def started():
        board.guest_ok("systemctl reset-failed %s; systemctl start %s" % (KIOSK, KIOSK))
        board.wait_for("the main window, started again", screens.kiosk_alone, 120)

    checks.run("the kiosk started again shows its main window", started)

    def restarted():
        # A restart's stop ends with success too, but its start follows: no
        # login prompt may come to the program's console.
        board.guest_ok("systemctl restart %s" % KIOSK)
        board.wait_for("the main window after a restart", screens.kiosk_alone, 120)
        getty = board.guest("systemctl is-active getty@tty1.service")[1].strip()
        if getty != "inactive":
            raise AssertionError("after a restart the first console's login prompt is %s beside the program" % getty)

    checks.run("a restart brings the main window back with no login prompt", restarted)

    def stop_and_start(pause):
        # The login prompt that the stop brings may not come after the
        # start, over the program or stopping it. A prompt started only once
        # the stop had ended stopped the new program at the shortest of
        # these pauses, on an emulated board.
        board.guest_ok("systemctl stop %s; sleep %s; systemctl start %s" % (KIOSK, pause, KIOSK))
        board.wait_for("the main window after a stop and a start %s s later" % pause, screens.kiosk_alone, 120)
        getty = board.guest("systemctl is-active getty@tty1.service")[1].strip()
        kiosk = kiosk_property(board, "ActiveState")
        if getty != "inactive" or kiosk != "active":
            raise AssertionError("after a stop and a start %s s later the first console's login prompt is %s,"
                                 " the kiosk %s" % (pause, getty, kiosk))

    for pause in ("0.3", "0.6", "1"):
        checks.run("a stop and a start %s s later end on the kiosk alone" % pause, stop_and_start, pause)

    def disabled():
        board.guest_ok("systemctl disable --now %s" % KIOSK)
        check_ended_with_success(board, "switched off,")

    if checks.run("switched off (disable --now), the kiosk ended with success", disabled):
        checks.run("switched off, the first console shows its login prompt", wait_for_login_prompt, board,
                   "switched off")
    else:
        checks.not_run("switched off, the first console shows its login prompt", "the kiosk was not switched off")


# The boot figures, the power cut, the board without a screen.


def boot_to_login(board):
    deadline = time.monotonic() + 600
    while time.monotonic() < deadline and "login:" not in board.serial_text():
        time.sleep(0.1)
    if "login:" not in board.serial_text():
        raise AssertionError("the image without the kiosk start showed no login prompt")
    return board.seconds()


def root_checks(board):
    """What the initramfs's e2fsck said of the root file system, from the
    serial log: its lines naming the file system's label, "board"."""
    return [line.strip() for line in board.serial_text().splitlines() if line.strip().startswith("board: ")
            and ("clean" in line or "recovering" in line or "journal" in line)]


def plain_boot(run, number):
    """A boot with the kiosk start masked, to the serial console's login
    prompt. On arm64 the last runs on a disk of its own and ends in a power
    cut, which the boot after it has to find and mend."""
    cut = run.full and number == BOOTS - 1
    disk = None
    if cut:
        disk = os.path.join(run.work, "power-cut.ext4")
        subprocess.run(["cp", "--sparse=always", os.path.join(run.image, "rootfs.ext4"), disk], check=True)
    board = run.board("plain%d" % number, "systemd.mask=%s" % KIOSK, disk=disk)
    try:
        login = run.checks.run("the image without the kiosk start shows the login prompt", boot_to_login, board,
                               says=lambda s: "%.1f s" % s)
        if login:
            run.logins.append(login.value)
        if cut:
            def power_cut():
                checked = "; ".join(root_checks(board))
                board.guest_ok("touch /var/tmp/written-before-the-cut")
                board.power_cut()
                run.power_cut_disk = disk
                return checked

            run.checks.run("the root file system is checked at boot, then the power cut", power_cut, says=str)
    finally:
        board.stop()


def kiosk_boot_time(run, number):
    board = run.board("kiosk%d" % number, "")
    try:
        seen = run.checks.run("the main window comes at power-on", board.first_seen, "the main window",
                              screens.kiosk_alone, 600, says=lambda s: "%.1f s" % s)
        if seen:
            run.windows.append(seen.value)
    finally:
        board.stop()


def after_power_cut(run):
    """The boot after a power cut checks the root file system and replays
    its journal in the initramfs, before it is mounted."""
    if run.power_cut_disk is None:
        run.checks.not_run("after a power cut the boot checks and mends the root file system", "no power cut")
        return
    board = run.board("after-cut", "systemd.mask=%s" % KIOSK, disk=run.power_cut_disk)
    try:
        def mended():
            boot_to_login(board)
            checks = root_checks(board)
            if not any("recovering journal" in line for line in checks) or not any(" clean, " in line
                                                                                   for line in checks):
                raise AssertionError("after a power cut the boot did not check the root file system: %s"
                                     % (checks or "no fsck"))
            return "; ".join(checks)

        run.checks.run("after a power cut the boot checks and mends the root file system", mended, says=str)
    finally:
        board.stop()
        os.remove(run.power_cut_disk)


def boot_figures(run):
    if not run.windows or not run.logins:
        return
    window, login = statistics.median(run.windows), statistics.median(run.logins)
    run.figures.add("power-on to the painted main window over power-on to the login prompt without the kiosk,"
                    " median s of each", round(window, 2), floor=round(login, 2),
                    floor_name="the same image, its kiosk start masked", ratio=round(window / login, 3),
                    spread_text=spread(run.windows), target="<= 1.00 (median over runs)",
                    detail="kiosk boots %s; plain boots %s (s)" % (" ".join("%.1f" % t for t in run.windows),
                                                                   " ".join("%.1f" % t for t in run.logins)))


def no_screen(run):
    """A board with no screen at all: after systemd's wait for the screen
    the program is tried, gives up after the crash loop's starts with the
    toolkit's reason in the journal, and the first console's getty runs."""
    blind = run.board("noscreen", "systemd.default_device_timeout_sec=10", screen=False)
    try:
        def gave_up():
            deadline = time.monotonic() + 600
            while kiosk_property(blind, "ActiveState") != "failed" and time.monotonic() < deadline:
                time.sleep(1)
            ending = "ActiveState=%s NRestarts=%s" % (kiosk_property(blind, "ActiveState"),
                                                      kiosk_property(blind, "NRestarts"))
            if ending != "ActiveState=failed NRestarts=%d" % CRASH_LOOP:
                raise AssertionError("the kiosk start on a board without a screen ended with %s" % ending)
            return ending + " Result=" + kiosk_property(blind, "Result")

        run.checks.run("the kiosk start gives up after %d starts" % CRASH_LOOP, gave_up, says=str)

        def journal_says():
            journal = blind.guest_ok("journalctl -b -u %s -o cat --no-pager" % KIOSK).splitlines()
            if not any("Start request repeated too quickly" in line for line in journal):
                raise AssertionError("the journal does not say that systemd gave up: %s" % journal[-25:])
            reasons = [line for line in journal if line.startswith("linuxfb: ") or "no screens available" in line]
            if not reasons:
                raise AssertionError("the journal has no reason from the toolkit: %s" % journal[-25:])
            return reasons[-1]

        run.checks.run("the journal says systemd gave up, with the toolkit's reason", journal_says, says=str)

        def getty():
            state = blind.guest_ok("systemctl is-active getty@tty1.service || true").strip()
            if state != "active":
                raise AssertionError("on a board without a screen the first console's getty is %s" % state)

        run.checks.run("the first console's getty runs", getty)
    finally:
        blind.stop()


# The kiosk at 800x480, used with a finger.


def panel_option():
    # systemd hands the setting to every unit it starts, as the kiosk unit's
    # own Environment= line would.
    return "systemd.setenv=SITESCHEDULER_SCREEN_INCHES=%g" % PANEL_INCHES


def keep(run, shown, name):
    if run.tour:
        shown.save_png(os.path.join(run.tour, "kiosk-%s.png" % name))


def finger_on_the_panel(run):
    """The kiosk at 800x480, used with a finger on its touch screen: an event
    made by taps, a double tap that drifts by 2 mm picking its type, every
    screen of the chain covering the whole display. The board is switched
    off as soon as Accept's row shows."""
    checks = run.checks
    rest = "the rest of the event made with a finger"
    disk = os.path.join(run.work, "panel-rootfs.ext4")
    subprocess.run(["cp", "--sparse=always", os.path.join(run.image, "rootfs.ext4"), disk], check=True)
    board = run.board("panel", panel_option(), size=PANEL, disk=disk, touch=True)
    run.panel = {"disk": disk}
    try:
        def ready():
            main = board.wait_for("the main window", screens.kiosk_main_window, 600)
            wait_for_finger(board)
            assert (main.width, main.height) == PANEL, "the screen is %dx%d" % (main.width, main.height)
            return main

        main = checks.run("the main window at %dx%d, the finger's touch screen held open" % PANEL, ready)
        if not main:
            return checks.not_run(rest, "no main window")
        main = main.value
        started = time.monotonic()

        def framebuffer():
            # The kernel's framebuffer, which the kiosk's window takes its
            # size from.
            size = board.guest_ok("cat /sys/class/graphics/fb0/virtual_size").strip()
            assert size == "%d,%d" % PANEL, "the kernel's framebuffer is %s" % size

        checks.run("the kernel's framebuffer is %dx%d" % PANEL, framebuffer)
        today = screens.below_tiles(main)
        rows_before = screens.text_pixels(main, today)
        run.panel.update(today=today, rows_before=rows_before)

        def add():
            board.finger.tap(main, *screens.top_row_tiles(main)[0])
            return board.wait_for("the event-type picker", lambda s: screens.list_ground(s) is not None, 60)

        picker = checks.run("a tap on Add opens the event-type picker", add)
        if not picker:
            return checks.not_run(rest, "no event-type picker")
        picker = picker.value
        checks.run("the event-type picker covers the display", screens.check_covers, "the event-type picker",
                   picker, main, says=str)
        keep(run, picker, "event-type-picker")

        def double_tap():
            # A double tap whose second tap lands 2 mm beside the first, as a
            # gloved finger's does: the kiosk unit widens the toolkit's touch
            # double-tap distance, which the picker keeps to, for that.
            first = screens.first_type(picker, screens.list_ground(picker))
            board.finger.double_tap(picker, *first, drift_mm=DOUBLE_TAP_DRIFT_MM)
            return board.wait_for("the date picker after a double tap drifting %.0f mm" % DOUBLE_TAP_DRIFT_MM,
                                  screens.date_picker, DRIFT_SECONDS)

        dates = checks.run("a double tap drifting %.0f mm picks the type" % DOUBLE_TAP_DRIFT_MM, double_tap)
        if not dates:
            return checks.not_run(rest, "no date picker")
        dates = dates.value
        checks.run("the date picker covers the display", screens.check_covers, "the date picker", dates, picker,
                   says=str)
        keep(run, dates, "date-picker")

        def today_tapped():
            board.finger.tap(dates, *screens.selected_day(dates))
            return board.wait_for("the time editor", screens.time_editor, 60)

        editor = checks.run("a tap on today opens the time editor", today_tapped)
        if not editor:
            return checks.not_run(rest, "no time editor")
        editor = editor.value
        checks.run("the time editor covers the display", screens.check_covers, "the time editor", editor, dates,
                   says=str)
        keep(run, editor, "time-editor")

        def accept():
            board.finger.tap(editor, *screens.centre(screens.ticks(editor)))
            accepted = time.monotonic()
            while True:
                shown = board.screen()
                if (screens.main_window_ground(shown) and not screens.ticks(shown)
                        and screens.text_pixels(shown, today) > rows_before + screens.ROW_TEXT_PIXELS):
                    break
                assert time.monotonic() - accepted < ROW_SECONDS, (
                    "no new row under Today within %d s of Accept" % ROW_SECONDS)
                time.sleep(POWER_CUT_POLL_SECONDS)
            row = time.monotonic() - accepted
            board.power_cut()
            cut = time.monotonic() - accepted
            run.figures.add("at %dx%d with a finger: the event made by taps, s" % PANEL,
                            round(accepted - started, 2))
            run.figures.add("at %dx%d: Accept to its row under Today, s" % PANEL, round(row, 2))
            run.figures.at_most("at %dx%d: Accept to the board switched off, s" % PANEL, round(cut, 2),
                                POWER_CUT_SECONDS)
            run.panel["cut"] = True
            return row, cut

        checks.run("a tap on Accept puts a new row under Today, and the board is switched off", accept,
                   says=lambda v: "row %.2f s, switched off %.2f s after Accept" % v)
    finally:
        board.stop()


def panel_again(run):
    """The panel booted again after its power cut: the event is under
    "Today", and View and a tap on today show it."""
    checks = run.checks
    what = "the event under Today after the power cut, in View and the day's details"
    if not run.panel or not run.panel.get("cut"):
        checks.not_run(what, "the panel's event was not made and cut off")
        if run.panel:
            os.remove(run.panel["disk"])
        return
    today, rows_before = run.panel["today"], run.panel["rows_before"]
    again = run.board("panel-again", panel_option(), size=PANEL, disk=run.panel["disk"], touch=True)
    try:
        def booted():
            again.wait_for("the main window after the power cut", screens.kiosk_main_window, 600)
            seconds = again.seconds()
            run.figures.add("at %dx%d: booted again after the power cut, power-on to the main window, s" % PANEL,
                            round(seconds, 2))
            return seconds

        if not checks.run("the main window comes after the power cut", booted, says=lambda s: "%.1f s" % s):
            return checks.not_run(what, "no main window")

        def under_today():
            return again.wait_for("the event under Today after the power cut",
                                  lambda s: screens.kiosk_main_window(s)
                                  and screens.text_pixels(s, today) > rows_before + screens.ROW_TEXT_PIXELS, 30)

        main = checks.run("the event kept through the power cut stands under Today", under_today)
        if main:
            view_the_event(run, again, main.value)
        else:
            checks.not_run("View and the day's details", "no event under Today")
        damaged_schedule(run, again)
    finally:
        again.stop()
        os.remove(run.panel["disk"])


def view_the_event(run, again, main):
    """View and a tap on the day it marks green: today, which holds the
    event kept through the power cut."""
    checks = run.checks
    keep(run, main, "main-window")

    def overview():
        wait_for_finger(again)
        # View, and a tap on the day it marks green: today, which holds
        # the event.
        again.finger.tap(main, *screens.top_row_tiles(main)[1])
        return again.wait_for("the calendar overview", screens.date_picker, 60)

    shown = checks.run("a tap on View opens the calendar overview", overview)
    if not shown:
        return checks.not_run("the day's details", "no calendar overview")
    shown = shown.value
    checks.run("the calendar overview covers the display", screens.check_covers, "the calendar overview", shown,
               main, says=str)
    keep(run, shown, "calendar-overview")

    def details():
        again.finger.tap(shown, *screens.marked_day(shown))
        return again.wait_for("the day details", lambda s: screens.selection_points(s) < screens.SELECTION_POINTS
                              and not screens.kiosk_main_window(s), 60)

    day = checks.run("a tap on the day marked green opens the day's details", details)
    if day:
        checks.run("the day's details cover the display", screens.check_covers, "the day details", day.value,
                   shown, says=str)
        keep(run, day.value, "day-details")


def damaged_schedule(run, board):
    """The kiosk started on a damaged schedule, a file that begins as an
    SQLite database but holds none (a file that does not begin as one is
    refused, and the program ends): it is moved aside, and the notice
    saying so fills the panel, with nothing of the main window beside it,
    and an OK a finger's size; a tap on OK brings the main window."""
    checks = run.checks
    rest = "the notice's OK and the main window after it"
    def main_window():
        # The checks before may have left the day's details open: a restart
        # brings the main window, whose screen the notice is held against.
        if not screens.kiosk_main_window(board.screen()):
            board.guest_ok("systemctl restart %s" % KIOSK)
        return board.wait_for("the main window", screens.kiosk_main_window, 60)

    main = checks.run("the main window stands before the schedule is damaged", main_window)
    if not main:
        return checks.not_run(rest, "no main window")
    main = main.value

    def started():
        # The stop brings the login prompt back; the start waits for it, as
        # after Quit, or the prompt's late start would end the kiosk again.
        board.guest_ok("systemctl stop %s" % KIOSK)
        wait_for_login_prompt(board, "after the kiosk's stop")
        board.guest_ok("printf 'SQLite format 3\\000 but damaged after its header\\n' >%s;"
                       " chown sitescheduler:sitescheduler %s; chmod 0600 %s; systemctl start %s"
                       % (SCHEDULE, SCHEDULE, SCHEDULE, KIOSK))
        try:
            return board.wait_for("the notice of the damaged schedule", screens.message_box, 60)
        except AssertionError as failure:
            journal = board.guest("journalctl -b -u %s -n 12 --no-pager; ls -l %s" % (
                KIOSK, os.path.dirname(SCHEDULE)))[1]
            raise AssertionError("%s; the journal's last lines: %s" % (failure, " | ".join(journal.splitlines())))

    notice = checks.run("the kiosk started on a damaged schedule shows a notice over the whole main window",
                        started)
    if not notice:
        return checks.not_run(rest, "no notice")
    notice = notice.value
    keep(run, notice, "damaged-schedule-notice")
    checks.run("the notice covers the display", screens.check_covers, "the notice", notice, main, says=str)

    def ok_size():
        left, top, right, bottom = screens.lowest_button(notice)
        width, height = right - left + FRAME_EDGE_PIXELS, bottom - top + FRAME_EDGE_PIXELS
        smaller = min(width, height) / PANEL_PIXELS_PER_MM
        assert smaller >= TARGET_MM, "OK is %dx%d px, %.1f mm across its smaller side" % (width, height, smaller)
        return width / PANEL_PIXELS_PER_MM, height / PANEL_PIXELS_PER_MM

    checks.run("the notice's OK is at least %d mm" % TARGET_MM, ok_size, says=lambda v: "%.1f x %.1f mm" % v)

    def tapped():
        wait_for_finger(board)
        left, top, right, bottom = screens.lowest_button(notice)
        board.finger.tap(notice, (left + right) // 2, (top + bottom) // 2)
        board.wait_for("the main window after OK", screens.kiosk_main_window, 60)

    checks.run("a tap on the notice's OK brings the main window", tapped)


def image_figures(run):
    size = sum(os.path.getsize(os.path.join(run.image, f)) for f in os.listdir(run.image))
    used = int(subprocess.run(["du", "-sk", run.image], capture_output=True, text=True).stdout.split()[0])
    run.figures.add("the board image (kernel, initramfs, root file system), MiB", round(size / 2**20, 1),
                    detail="%.0f MiB on disk, the file system sparse" % (used / 1024))


def all_scenarios(run):
    """Every scenario in its order, as (name, body, arguments)."""
    plan = [("kiosk boot", kiosk_boot, (run,))]
    # The boot figures: kiosk boots and plain boots taken in turn, so that a
    # slower stretch of the machine weighs on both kinds alike. The first
    # kiosk boot, above, is also the one that is used.
    for number in range(BOOTS):
        plan.append(("plain boot %d" % (number + 1), plain_boot, (run, number)))
        if number < BOOTS - 1:
            plan.append(("kiosk boot %d" % (number + 2), kiosk_boot_time, (run, number + 1)))
    if run.full:
        plan.append(("the boot after the power cut", after_power_cut, (run,)))
    plan += [
        ("no screen", no_screen, (run,)),
        ("finger on the panel", finger_on_the_panel, (run,)),
        ("the panel after its power cut", panel_again, (run,)),
    ]
    return plan
