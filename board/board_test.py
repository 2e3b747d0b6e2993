#!/usr/bin/env python3
"""Boots the board image under qemu's -M virt board and uses the scheduler on
the emulated screen as a person would: taps sent as the tablet's absolute
positions and button presses over QMP, and what the screen shows read from
QMP screen dumps. Commands in the guest (a crash, the service's state, the
console's text) go through QEMU's guest agent. Then boots the same image with
the kiosk start masked, to the serial console's login prompt, in turn with
more kiosk boots, and reports the medians of both times from power-on.

The kiosk boot makes an event by taps, reads the service's exposure and the
program's privileges, crashes the program and times its return, crashes it
in a loop until the kiosk gives up, and switches the kiosk off; both endings
must show the first console's login prompt. A power cut is followed by a
boot that must check and mend the root file system, and a board without a
screen must give up with the toolkit's reason. On armhf, slower, the crash
loop and the power cut are left out. Last, a copy of the image boots at
800x480 and is used with a finger on the touch screen that the image makes
for the test: one event made by taps, each screen covering the display, the
board switched off as soon as Accept's row shows, and the event found under
"Today" after the next boot, and in View.

With BOARD_TOUR set to a folder, the kiosk's screens at 800x480 are saved
there as kiosk-*.png.

    board_test.py arm64|armhf IMAGE_FOLDER WORK_FOLDER [SCREENSHOT.png]

Taps are placed from what the screen shows: the picture buttons' tiles, the
list's white ground, the calendar's selected day, the Accept picture's green
tick. The last screen dumps of each boot and the serial logs stay in
WORK_FOLDER.
"""

import base64
import json
import os
import random
import socket
import statistics
import struct
import subprocess
import sys
import time
import zlib

# The board's clock: the emulated RTC starts at this moment, so the day the
# date picker opens on, and the hours the today panel keeps, never depend
# on when the test runs.
BOARD_MOMENT = "2031-05-14T08:00:00"

# The emulated board of each architecture.
MACHINES = {
    "arm64": ["qemu-system-aarch64", "-M", "virt", "-cpu", "cortex-a53"],
    "armhf": ["qemu-system-arm", "-M", "virt", "-cpu", "cortex-a15"],
}

# Colours of what the screens show, as the toolkit's Fusion style and the
# program's pictures draw them.
WINDOW = (239, 239, 239)
WHITE = (255, 255, 255)
SELECTION = (48, 140, 198)


def near(colour, wanted, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))


def is_tile(colour):
    """The light purple ground of every picture button's tile."""
    r, g, b = colour
    return b > 200 and 120 < r < 190 and 120 < g < 190


def is_tick(colour):
    """The Accept picture's green tick."""
    r, g, b = colour
    return g > 140 and g > r + 60 and g > b + 60


class Screen:
    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        # P6, width, height, maximum value, one whitespace byte, then pixels.
        fields = []
        position = 0
        while len(fields) < 4:
            while data[position : position + 1].isspace():
                position += 1
            start = position
            while not data[position : position + 1].isspace():
                position += 1
            fields.append(data[start:position])
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("not a screen dump: %s" % path)
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[position + 1 :]

    def at(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i : i + 3])

    def points(self, test, box=None, step=2):
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        return [
            (x, y)
            for y in range(y0, y1, step)
            for x in range(x0, x1, step)
            if test(self.at(x, y))
        ]

    def share(self, test, step=4):
        found = self.points(test, step=step)
        return len(found) / ((self.width // step) * (self.height // step))

    def save_png(self, path):
        rows = b"".join(
            b"\0" + self.pixels[3 * self.width * y : 3 * self.width * (y + 1)]
            for y in range(self.height)
        )

        def chunk(kind, body):
            return (
                struct.pack(">I", len(body))
                + kind
                + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
            )

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", header))
            f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
            f.write(chunk(b"IEND", b""))


def centre(points):
    xs = sorted(p[0] for p in points)
    ys = sorted(p[1] for p in points)
    return xs[len(xs) // 2], ys[len(ys) // 2]


def blobs(points, gap=6):
    """Groups points into connected boxes, biggest first."""
    remaining = set(points)
    found = []
    while remaining:
        seed = remaining.pop()
        group = [seed]
        queue = [seed]
        while queue:
            x, y = queue.pop()
            for dx in range(-gap, gap + 1, 2):
                for dy in range(-gap, gap + 1, 2):
                    other = (x + dx, y + dy)
                    if other in remaining:
                        remaining.remove(other)
                        group.append(other)
                        queue.append(other)
        found.append(group)
    return sorted(found, key=len, reverse=True)


# The screen dumps of each boot kept in the work folder: the newest ones.
KEPT_DUMPS = 5

# The board test's touch screen in the guest (board/sitescheduler-touch*):
# the serial port that carries its events, and its description, which gives
# the size of its glass.
TOUCH_PORT = "org.sitescheduler.touch"
TOUCH_DESCRIPTION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sitescheduler-touch.desc")
# How long a finger rests on the glass for a tap, and between the two taps of
# a double tap: well within the toolkit's double-click interval (400 ms).
TAP_SECONDS = 0.08
DOUBLE_TAP_GAP_SECONDS = 0.12
# Linux's input event codes (linux/input-event-codes.h).
EV_SYN, EV_KEY, EV_ABS = 0x00, 0x01, 0x03
SYN_REPORT = 0x00
BTN_TOUCH = 0x14A
ABS_X, ABS_Y = 0x00, 0x01
ABS_MT_SLOT, ABS_MT_POSITION_X, ABS_MT_POSITION_Y, ABS_MT_TRACKING_ID = 0x2F, 0x35, 0x36, 0x39


class Touch:
    """A finger on the board's touch screen: a multitouch device that the
    guest makes through uinput, played from the evemu events written to its
    serial port. Positions are a screen dump's pixels, mapped onto the glass
    as libinput maps the glass onto the screen."""

    def __init__(self, socket_path):
        self.axes = {}
        with open(TOUCH_DESCRIPTION) as f:
            for line in f:
                if line.startswith("A: "):
                    code, minimum, maximum, _, _, resolution = line.split()[1:]
                    self.axes[int(code, 16)] = (int(minimum), int(maximum), int(resolution))
        self.link = socket.socket(socket.AF_UNIX)
        self.link.connect(socket_path)
        # The events' own clock: the guest plays each event this long after
        # the one before it, so that only the times within a gesture matter.
        self.clock = 1.0
        self.fingers = 0

    def units_per_mm(self):
        return self.axes[ABS_MT_POSITION_X][2]

    def to_glass(self, shown, x, y):
        def axis(code, pixel, pixels):
            minimum, maximum, _ = self.axes[code]
            return minimum + round((pixel + 0.5) * (maximum - minimum + 1) / pixels)

        return axis(ABS_MT_POSITION_X, x, shown.width), axis(ABS_MT_POSITION_Y, y, shown.height)

    def _events(self, events, after):
        self.clock += after
        return "".join("E: %.6f %04x %04x %d\n" % (self.clock, kind, code, value) for kind, code, value in events)

    def _touch(self, x, y, after):
        self.fingers += 1
        down = [
            (EV_ABS, ABS_MT_SLOT, 0),
            (EV_ABS, ABS_MT_TRACKING_ID, self.fingers),
            (EV_ABS, ABS_MT_POSITION_X, x),
            (EV_ABS, ABS_MT_POSITION_Y, y),
            (EV_KEY, BTN_TOUCH, 1),
            (EV_ABS, ABS_X, x),
            (EV_ABS, ABS_Y, y),
            (EV_SYN, SYN_REPORT, 0),
        ]
        up = [(EV_ABS, ABS_MT_TRACKING_ID, -1), (EV_KEY, BTN_TOUCH, 0), (EV_SYN, SYN_REPORT, 0)]
        return self._events(down, after) + self._events(up, TAP_SECONDS)

    def tap(self, shown, x, y):
        self.link.sendall(self._touch(*self.to_glass(shown, x, y), 0.01).encode())

    def double_tap(self, shown, x, y, drift_mm=0.0):
        """Two taps, the second drift_mm to the right of the first on the
        glass, as a gloved finger never lands twice on the same spot."""
        gx, gy = self.to_glass(shown, x, y)
        second = gx + round(drift_mm * self.units_per_mm())
        self.link.sendall((self._touch(gx, gy, 0.01) + self._touch(second, gy, DOUBLE_TAP_GAP_SECONDS)).encode())

    def close(self):
        self.link.close()


class Agent:
    """QEMU's guest agent in the board, over its serial port's socket: runs
    commands in the guest as root, for the test only."""

    def __init__(self, path):
        self.path = path
        self.link = None
        self.buffer = ""

    def _send(self, name, arguments=None):
        if self.link is None:
            self.link = socket.socket(socket.AF_UNIX)
            self.link.connect(self.path)
        message = {"execute": name}
        if arguments is not None:
            message["arguments"] = arguments
        self.link.sendall(json.dumps(message).encode() + b"\n")

    def _reply(self, timeout):
        """The next reply, or None when none comes within the time given."""
        decoder = json.JSONDecoder()
        deadline = time.monotonic() + timeout
        while True:
            text = self.buffer.lstrip()
            if text:
                try:
                    reply, end = decoder.raw_decode(text)
                    self.buffer = text[end:]
                    return reply
                except ValueError:
                    pass
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self.link.settimeout(left)
            try:
                data = self.link.recv(65536)
            except socket.timeout:
                return None
            if not data:
                raise RuntimeError("the guest agent's socket closed")
            # A reply cut short by an agent that restarted leaves bytes that
            # never parse; the synchronisation below starts afresh after it.
            self.buffer += data.decode(errors="replace").replace("\xff", "")

    def wait(self, timeout):
        """Waits until the agent answers: it starts with the guest's udev."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            token = random.randrange(1, 2**31)
            self.buffer = ""
            try:
                self._send("guest-sync", {"id": token})
                while True:
                    reply = self._reply(2)
                    if reply is None:
                        break
                    if reply.get("return") == token:
                        return
            except OSError:
                self.link = None
                time.sleep(1)
        raise AssertionError("the guest agent did not answer within %d s" % timeout)

    def call(self, name, arguments=None, timeout=30):
        self._send(name, arguments)
        reply = self._reply(timeout)
        if reply is None:
            raise AssertionError("the guest agent did not answer %s within %d s" % (name, timeout))
        if "error" in reply:
            raise RuntimeError("%s: %s" % (name, reply["error"]))
        return reply["return"]

    def run(self, command, timeout=60):
        """Runs a shell command in the guest: its exit code and output."""
        pid = self.call("guest-exec", {"path": "/bin/sh", "arg": ["-c", command], "capture-output": True})["pid"]
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            status = self.call("guest-exec-status", {"pid": pid})
            if status.get("exited"):
                output = base64.b64decode(status.get("out-data", "")).decode(errors="replace")
                errors = base64.b64decode(status.get("err-data", "")).decode(errors="replace")
                return status.get("exitcode", -1), output + errors
            time.sleep(0.1)
        raise AssertionError("%r did not end in the guest within %d s" % (command, timeout))


class Board:
    """One boot of the image. The disk is a snapshot that the boot's writes
    never reach, unless a disk file of its own is given: a copy of the
    image's, which a power cut then leaves as it was at that moment."""

    def __init__(self, machine, image, work, name, kernel_options, screen=True, disk=None, size=None,
                 touch=False):
        """size: the screen's width and height in pixels, qemu's own when
        None; touch: a touch screen beside the tablet."""
        self.work = work
        self.name = name
        self.dumps = 0
        self.serial = os.path.join(work, name + "-serial.log")
        self.socket_path = os.path.join(work, name + "-qmp.sock")
        agent_path = os.path.join(work, name + "-agent.sock")
        touch_path = os.path.join(work, name + "-touch.sock")
        for path in (self.serial, self.socket_path, agent_path, touch_path):
            if os.path.exists(path):
                os.remove(path)
        if disk is None:
            drive = "if=none,format=raw,snapshot=on,id=disk,file=" + os.path.join(image, "rootfs.ext4")
        else:
            drive = "if=none,format=raw,id=disk,file=" + disk
        command = MACHINES[machine] + [
            "-smp", "2", "-m", "1024",
            "-kernel", os.path.join(image, "vmlinuz"),
            "-initrd", os.path.join(image, "initrd.img"),
            "-append", "root=/dev/vda rw console=ttyAMA0 " + kernel_options,
            "-drive", drive,
            "-device", "virtio-blk-pci,drive=disk",
            # The guest agent's port, for the test's commands in the guest.
            "-chardev", "socket,id=agent,server=on,wait=off,path=" + agent_path,
            "-device", "virtio-serial-pci",
            "-device", "virtserialport,chardev=agent,name=org.qemu.guest_agent.0",
            "-device", "virtio-tablet-pci",
            "-device", "virtio-keyboard-pci",
            "-rtc", "base=" + BOARD_MOMENT + ",clock=vm",
            "-display", "none",
            "-nic", "none",
            "-serial", "file:" + self.serial,
            "-qmp", "unix:" + self.socket_path + ",server=on,wait=off",
            "-no-reboot",
        ]
        if screen:
            command += ["-device", "virtio-gpu-pci" + (",xres=%d,yres=%d" % size if size else "")]
        if touch:
            command += [
                "-chardev", "socket,id=touch,server=on,wait=off,path=" + touch_path,
                "-device", "virtserialport,chardev=touch,name=" + TOUCH_PORT,
            ]
        self.started = time.monotonic()
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(self.socket_path) or self.process.poll() is not None:
                break
            time.sleep(0.05)
        if self.process.poll() is not None:
            raise AssertionError("qemu did not start")
        self.qmp = socket.socket(socket.AF_UNIX)
        self.qmp.connect(self.socket_path)
        self.replies = self.qmp.makefile("rw")
        self._read()
        self.command("qmp_capabilities")
        self.agent = Agent(agent_path)
        self.finger = Touch(touch_path) if touch else None

    def _read(self):
        line = self.replies.readline()
        if not line:
            raise RuntimeError("qemu closed its QMP socket")
        return json.loads(line)

    def command(self, name, **arguments):
        self.replies.write(json.dumps({"execute": name, "arguments": arguments}) + "\n")
        self.replies.flush()
        while True:
            reply = self._read()
            if "return" in reply:
                return reply["return"]
            if "error" in reply:
                raise RuntimeError("%s: %s" % (name, reply["error"]))

    def seconds(self):
        return time.monotonic() - self.started

    def dump_path(self, number):
        return os.path.join(self.work, "%s-%03d.ppm" % (self.name, number))

    def screen(self):
        # A board test takes over a thousand dumps of 1 MB each; only the
        # last few say anything when a check fails, and a full disk on the
        # test's machine would fail every check after it.
        self.dumps += 1
        path = self.dump_path(self.dumps)
        self.command("screendump", filename=path)
        if self.dumps > KEPT_DUMPS:
            os.remove(self.dump_path(self.dumps - KEPT_DUMPS))
        return Screen(path)

    def wait_for(self, what, test, timeout):
        """The screen once it shows what is asked and has stopped changing:
        an emulated board paints a new screen over several dumps."""
        deadline = time.monotonic() + timeout
        before = None
        while time.monotonic() < deadline:
            shown = self.screen()
            if test(shown):
                if before is not None and before.pixels == shown.pixels:
                    return shown
                before = shown
            else:
                before = None
            time.sleep(0.5)
        raise AssertionError("the screen did not show %s within %d s (last dump %s-%03d.ppm)"
                             % (what, timeout, self.name, self.dumps))

    def tap(self, shown, x, y):
        # Every tap moves the pointer: first one unit beside the spot, then
        # onto it. The guest's kernel drops an axis value equal to the one it
        # holds, and a program started since the last tap (after a crash)
        # knows the pointer only from motion, so a tap on the last tap's spot
        # would reach it at the screen's corner.
        ax, ay = x * 32767 // (shown.width - 1), y * 32767 // (shown.height - 1)
        for dx, dy in ((1 if ax < 32767 else -1, 1 if ay < 32767 else -1), (0, 0)):
            self.command("input-send-event", events=[
                {"type": "abs", "data": {"axis": "x", "value": ax + dx}},
                {"type": "abs", "data": {"axis": "y", "value": ay + dy}},
            ])
        # A finger rests a moment on the glass. libinput takes a press that
        # comes within a few milliseconds of a release for a bouncing
        # button, and drops it.
        self.command("input-send-event", events=[{"type": "btn", "data": {"button": "left", "down": True}}])
        time.sleep(0.05)
        self.command("input-send-event", events=[{"type": "btn", "data": {"button": "left", "down": False}}])

    def double_tap(self, shown, x, y):
        self.tap(shown, x, y)
        time.sleep(0.12)
        self.tap(shown, x, y)

    def serial_text(self):
        with open(self.serial, errors="replace") as f:
            return f.read()

    def guest(self, command, timeout=60):
        """Runs a shell command in the guest, once its agent answers: the
        command's exit code and output."""
        self.agent.wait(300)
        return self.agent.run(command, timeout)

    def power_cut(self):
        """Ends the emulator at once, as a power cut ends a board."""
        self.process.kill()
        self.process.wait(timeout=20)

    def stop(self):
        if self.agent.link is not None:
            self.agent.link.close()
        try:
            self.command("quit")
        except (RuntimeError, OSError):
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()


def main_window(shown):
    # The main window fills the screen with the window's ground, its
    # buttons' tiles along the top.
    return shown.share(lambda c: near(c, WINDOW, 3)) > 0.6 and len(
        shown.points(is_tile, (0, 0, shown.width, 150), 4)) > 100


def white_ground(shown):
    """The biggest white area: the event-type picker's list."""
    found = blobs(shown.points(lambda c: c == WHITE, step=4), gap=8)
    return found[0] if found and len(found[0]) > 1000 else None


def tile_centres(shown, box):
    return [centre(group) for group in blobs(shown.points(is_tile, box, 2)) if len(group) > 200]


def today_rows(shown):
    """How many pixels of text stand in the today panel's first row: under
    the "Today" heading, at the window's left, where no dialog reaches."""
    return len(shown.points(lambda c: sum(c) < 300, (0, 118, 400, 170), 1))


# What the kiosk's service may be given, as systemd-analyze reckons its
# exposure (0 none, 10 all), and the groups its program may run in.
SECURITY_TARGET = 1.0
KIOSK_GROUPS = {"sitescheduler", "video", "input"}
# A crash's restart, from the kill to the painted main window: a figure
# reported beside its target, as the boot ratio is, not a timed check.
RESTART_TARGET = 3.0
# Boots of each kind for the boot figures: their medians are compared.
BOOTS = 3
# The crashes in a row that end the kiosk for good.
CRASH_LOOP = 5


def kiosk_alone(shown):
    """The main window, with no other screen over it."""
    return main_window(shown) and white_ground(shown) is None


def first_seen(board, test, timeout):
    """The board's seconds at the first screen dump that passes the test:
    no wait for the screen to settle, so that a time is not overstated."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        moment = board.seconds()
        if test(board.screen()):
            return moment
        time.sleep(0.1)
    raise AssertionError("the screen did not show what was awaited within %d s (last dump %s-%03d.ppm)"
                         % (timeout, board.name, board.dumps))


def guest_ok(board, command, timeout=60):
    code, output = board.guest(command, timeout)
    if code != 0:
        raise AssertionError("in the guest, %r failed (%d): %s" % (command, code, output.strip()))
    return output


def kiosk_property(board, name):
    return guest_ok(board, "systemctl show -p %s --value sitescheduler-kiosk.service" % name).strip()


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


def kiosk_pid(board):
    code, output = board.guest("pidof -s sitescheduler")
    return int(output) if code == 0 and output.strip() else None


def login_prompt(board, shown):
    """Whether the first console shows its login prompt: the console's text
    ends in "login: " at its cursor, and the screen dump shows the text
    console (mostly black) with text drawn on the cursor's line."""
    header = guest_ok(board, "head -c 4 /dev/vcsa1 | od -An -tu1").split()
    lines, columns, x, y = (int(v) for v in header)
    text = guest_ok(board, "cat /dev/vcs1")
    row = text[y * columns : y * columns + columns] if len(text) >= (y + 1) * columns else ""
    if not row[:x].rstrip().endswith("login:"):
        return False
    if shown.share(lambda c: max(c) < 40) < 0.8:
        return False
    cell_width, cell_height = shown.width // columns, shown.height // lines
    box = (0, y * cell_height, max(x - 1, 1) * cell_width, (y + 1) * cell_height)
    return len(shown.points(lambda c: min(c) > 120, box, 1)) > 20 * len("login:")


def wait_for_login_prompt(board, what, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if login_prompt(board, board.screen()):
            return
        time.sleep(0.5)
    raise AssertionError("%s: the first console shows no login prompt within %d s (last dump %s-%03d.ppm; %s)"
                         % (what, timeout, board.name, board.dumps,
                            board.guest("systemctl status --no-pager sitescheduler-kiosk getty@tty1 | tail -n 20")[1]))


def make_event_by_taps(board, main, screenshot):
    """Add, a double tap on the first type, today, Accept: a new row under
    Today. Each screen of the chain covers the display."""
    rows_before = today_rows(main)

    # Add: the leftmost of the three tiles along the top.
    tiles = sorted(tile_centres(main, (0, 0, main.width, 150)))
    assert len(tiles) == 3, "expected Add, View and Quit along the top, found %d tiles" % len(tiles)
    board.tap(main, *tiles[0])
    picker = board.wait_for("the event-type picker", lambda s: white_ground(s) is not None, 60)
    check_covers("the event-type picker", picker, main)

    # A double tap on the first type: the top left of the list's white ground.
    white = white_ground(picker)
    left = min(p[0] for p in white)
    top = min(p[1] for p in white)
    board.double_tap(picker, left + 40, top + 30)
    dates = board.wait_for("the date picker",
                           lambda s: len(s.points(lambda c: near(c, SELECTION, 10), step=4)) > 400, 60)
    check_covers("the date picker", dates, picker)

    # Today is the calendar's selected day: the blue cell under its blue
    # navigation bar.
    blue = blobs(dates.points(lambda c: near(c, SELECTION, 10), step=2))
    bar = blue[0]
    bar_bottom = max(p[1] for p in bar)
    cells = [g for g in blue[1:] if min(p[1] for p in g) > bar_bottom + 20]
    assert cells, "the date picker shows no selected day"
    board.tap(dates, *centre(cells[0]))
    editor = board.wait_for("the time editor",
                            lambda s: len(s.points(is_tick, step=2)) > 40
                            and len(s.points(lambda c: near(c, SELECTION, 10), step=4)) < 400, 60)
    check_covers("the time editor", editor, dates)

    # Accept: its green tick.
    board.tap(editor, *centre(editor.points(is_tick, step=2)))
    after = board.wait_for("a new row under Today",
                           lambda s: main_window(s) and not s.points(is_tick, step=2)
                           and today_rows(s) > rows_before + 50,
                           60)
    if screenshot:
        after.save_png(screenshot)
    return after


def check_lockdown(board, report):
    """The installed unit's exposure, and what the running program holds:
    no privileges to gain, no capabilities, only the groups it needs."""
    output = guest_ok(board, "systemd-analyze security sitescheduler-kiosk.service | tail -n 1")
    score = float(output.split("sitescheduler-kiosk.service:", 1)[1].split()[0])
    report["security"] = score
    if score > SECURITY_TARGET:
        raise AssertionError("systemd-analyze security gives the kiosk %.1f, above %.1f" % (score, SECURITY_TARGET))
    pid = kiosk_pid(board)
    status = dict(line.split(":", 1) for line in guest_ok(board, "cat /proc/%d/status" % pid).splitlines() if ":" in line)
    fields = {name: status.get(name, "").strip() for name in ("NoNewPrivs", "CapEff", "CapBnd", "CapPrm", "Groups")}
    groups = set(guest_ok(board, "for g in %s; do getent group $g | cut -d: -f1; done" % fields["Groups"]).split())
    report["privileges"] = "NoNewPrivs %s, CapEff %s, CapBnd %s, groups %s" % (
        fields["NoNewPrivs"], fields["CapEff"], fields["CapBnd"], " ".join(sorted(groups)))
    if fields["NoNewPrivs"] != "1":
        raise AssertionError("the kiosk's program may gain privileges: NoNewPrivs %s" % fields["NoNewPrivs"])
    for name in ("CapEff", "CapBnd", "CapPrm"):
        if int(fields[name] or "1", 16) != 0:
            raise AssertionError("the kiosk's program holds capabilities: %s %s" % (name, fields[name]))
    if not groups <= KIOSK_GROUPS or not {"video", "input"} <= groups:
        raise AssertionError("the kiosk's program runs in the groups %s" % " ".join(sorted(groups)))


def kiosk_started(board):
    """When the kiosk's unit first started, on the board's own seconds: the
    guest's clock, against which the board's seconds are read once."""
    asked = board.seconds()
    uptime = float(guest_ok(board, "cut -d ' ' -f 1 /proc/uptime").strip())
    offset = (asked + board.seconds()) / 2 - uptime
    started = guest_ok(board, "systemctl show -p ExecMainStartTimestampMonotonic --value sitescheduler-kiosk.service")
    return int(started) / 1e6 + offset


def check_crash_restart(board, report):
    """A SIGSEGV while a screen is open over the main window: the main
    window is back alone, painted by a new program, and the seconds it took
    are reported; the crash left a core file in the kiosk's crash folder."""
    main = board.wait_for("the main window", kiosk_alone, 60)
    tiles = sorted(tile_centres(main, (0, 0, main.width, 150)))
    board.tap(main, *tiles[0])
    board.wait_for("the event-type picker", lambda s: white_ground(s) is not None, 60)
    before = kiosk_pid(board)
    # The guest's clock is read by the shell's own read and the signal sent
    # by its own kill, with no program started between them; the board's
    # seconds are taken once the agent answers, just before the command.
    board.agent.wait(300)
    killed = board.seconds()
    guest_killed = float(guest_ok(board, "read up rest </proc/uptime; kill -SEGV %d; echo $up" % before).split()[0])
    back = first_seen(board, kiosk_alone, 60)
    report["restart"] = back - killed
    # Where the time went, from the journal's times on the guest's clock.
    journal = guest_ok(board, "journalctl -b -u sitescheduler-kiosk.service -o short-monotonic --no-pager")
    moments = {}
    for line in journal.splitlines():
        for mark, name in (("Main process exited", "exited"), ("Started ", "started")):
            if mark in line and line.startswith("["):
                moments[name] = float(line[1 : line.index("]")])
    if "exited" in moments and "started" in moments:
        report["restart split"] = "kill to exit (the core file) %.1f s, exit to start %.1f s, start to paint %.1f s" % (
            moments["exited"] - guest_killed, moments["started"] - moments["exited"],
            report["restart"] - (moments["started"] - guest_killed))
    after = kiosk_pid(board)
    if after is None or after == before:
        raise AssertionError("no new program after the crash")
    core = guest_ok(board, "stat -c %s /var/lib/sitescheduler/crash/core 2>/dev/null || echo 0").strip()
    report["core"] = int(core)
    if report["core"] == 0:
        raise AssertionError("the crash left no core file in /var/lib/sitescheduler/crash")
    # The new program takes taps: Add, on the spot of the tap before the
    # crash, opens the event-type picker. Then the kiosk is started afresh,
    # on its main window, for what follows.
    again = board.wait_for("the main window after the crash", kiosk_alone, 60)
    board.tap(again, *tiles[0])
    board.wait_for("the event-type picker after the crash", lambda s: white_ground(s) is not None, 30)
    guest_ok(board, "systemctl restart sitescheduler-kiosk.service")
    board.wait_for("the main window after the restart", kiosk_alone, 60)


def check_crash_loop(board, report):
    """Quick crashes in a row, each as soon as the new program runs: the
    kiosk gives up after the last, the journal says why, and the first
    console shows its login prompt."""
    # The count starts afresh with a start, as at boot: earlier crashes of
    # this boot are not the loop's. A stop, then a start, as a person would
    # switch it off and on: the stop brings the login prompt, which the
    # start takes away again.
    guest_ok(board, "systemctl stop sitescheduler-kiosk.service; systemctl reset-failed sitescheduler-kiosk.service;"
             " systemctl start sitescheduler-kiosk.service")
    previous = None
    for crash in range(CRASH_LOOP):
        deadline = time.monotonic() + 60
        pid = kiosk_pid(board)
        while (pid is None or pid == previous) and time.monotonic() < deadline:
            time.sleep(0.2)
            pid = kiosk_pid(board)
        if pid is None or pid == previous:
            raise AssertionError("the kiosk was not started again after crash %d of %d" % (crash, CRASH_LOOP))
        guest_ok(board, "kill -SEGV %d" % pid)
        previous = pid
    deadline = time.monotonic() + 60
    while kiosk_property(board, "ActiveState") != "failed" and time.monotonic() < deadline:
        time.sleep(0.5)
    # systemd keeps the last crash's result; the journal says it gave up.
    state = "%s %s" % (kiosk_property(board, "ActiveState"), kiosk_property(board, "NRestarts"))
    if state != "failed %d" % CRASH_LOOP:
        raise AssertionError("after %d crashes the kiosk is %s, not failed after %d restarts"
                             % (CRASH_LOOP, state, CRASH_LOOP))
    journal = guest_ok(board, "journalctl -b -u sitescheduler-kiosk.service -o cat --no-pager")
    for reason in ("status=11/SEGV", "Start request repeated too quickly"):
        if reason not in journal:
            raise AssertionError("the journal does not say %r after the crash loop" % reason)
    wait_for_login_prompt(board, "after %d crashes" % CRASH_LOOP)


def check_ended_with_success(board, what):
    """The kiosk's unit has ended, its program with status 0, and is not
    started again."""
    ending = "%s %s %s" % (kiosk_property(board, "ActiveState"), kiosk_property(board, "Result"),
                           kiosk_property(board, "ExecMainStatus"))
    if ending != "inactive success 0":
        raise AssertionError("%s the kiosk ended %s, not inactive success 0" % (what, ending))


def check_quit(board, report):
    """Quit, tapped on the main window: the program ends with success, is
    not started again, and the first console's login prompt comes back.
    Then the kiosk is started again, as the README says."""
    main = board.wait_for("the main window before Quit", kiosk_alone, 60)
    tiles = sorted(tile_centres(main, (0, 0, main.width, 150)))
    tapped = board.seconds()
    board.tap(main, *tiles[-1])
    wait_for_login_prompt(board, "after Quit")
    report["quit"] = board.seconds() - tapped
    check_ended_with_success(board, "after Quit")
    guest_ok(board, "systemctl start sitescheduler-kiosk.service")
    board.wait_for("the main window, started again after Quit", kiosk_alone, 120)


def check_switch_off(board, report):
    """The kiosk started again, restarted, stopped and started soon after, then
    switched off as the README says: the program ends with success on
    SIGTERM, and the login prompt comes back, after the switching off and
    not after the restart or the start."""
    guest_ok(board, "systemctl reset-failed sitescheduler-kiosk.service; systemctl start sitescheduler-kiosk.service")
    board.wait_for("the main window, started again", kiosk_alone, 120)
    # A restart's stop ends with success too, but its start follows: no login
    # prompt may come to the program's console.
    guest_ok(board, "systemctl restart sitescheduler-kiosk.service")
    board.wait_for("the main window after a restart", kiosk_alone, 120)
    getty = board.guest("systemctl is-active getty@tty1.service")[1].strip()
    if getty != "inactive":
        raise AssertionError("after a restart the first console's login prompt is %s beside the program" % getty)
    # A stop, and a start soon after: the login prompt that the stop brings
    # may not come after the start, over the program or stopping it. A
    # prompt started only once the stop had ended stopped the new program
    # at the shortest of these pauses, on an emulated board.
    for pause in ("0.3", "0.6", "1"):
        guest_ok(board, "systemctl stop sitescheduler-kiosk.service; sleep %s;"
                 " systemctl start sitescheduler-kiosk.service" % pause)
        board.wait_for("the main window after a stop and a start %s s later" % pause, kiosk_alone, 120)
        getty = board.guest("systemctl is-active getty@tty1.service")[1].strip()
        kiosk = kiosk_property(board, "ActiveState")
        if getty != "inactive" or kiosk != "active":
            raise AssertionError("after a stop and a start %s s later the first console's login prompt is %s,"
                                 " the kiosk %s" % (pause, getty, kiosk))
    guest_ok(board, "systemctl disable --now sitescheduler-kiosk.service")
    check_ended_with_success(board, "switched off,")
    wait_for_login_prompt(board, "switched off")


def boot_to_window(machine, image, work, name):
    board = Board(machine, image, work, name, "")
    try:
        return first_seen(board, kiosk_alone, 600)
    finally:
        board.stop()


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


def check_power_cut(machine, image, work, disk, report):
    """The boot after a power cut checks the root file system and replays
    its journal in the initramfs, before it is mounted."""
    board = Board(machine, image, work, "after-cut", "systemd.mask=sitescheduler-kiosk.service", disk=disk)
    try:
        boot_to_login(board)
        checks = root_checks(board)
    finally:
        board.stop()
    report["fsck"] = "; ".join(checks)
    if not any("recovering journal" in line for line in checks) or not any(" clean, " in line for line in checks):
        raise AssertionError("after a power cut the boot did not check the root file system: %s" % (checks or "no fsck"))


def check_no_screen(machine, image, work, report):
    """A board with no screen at all: after systemd's wait for the screen
    the program is tried, gives up after the crash loop's starts with the
    toolkit's reason in the journal, and the first console's getty runs."""
    blind = Board(machine, image, work, "noscreen", "systemd.default_device_timeout_sec=10", screen=False)
    try:
        deadline = time.monotonic() + 600
        while kiosk_property(blind, "ActiveState") != "failed" and time.monotonic() < deadline:
            time.sleep(1)
        ending = "ActiveState=%s NRestarts=%s" % (kiosk_property(blind, "ActiveState"), kiosk_property(blind, "NRestarts"))
        if ending != "ActiveState=failed NRestarts=%d" % CRASH_LOOP:
            raise AssertionError("the kiosk start on a board without a screen ended with %s" % ending)
        ending += " Result=" + kiosk_property(blind, "Result")
        journal = guest_ok(blind, "journalctl -b -u sitescheduler-kiosk.service -o cat --no-pager").splitlines()
        if not any("Start request repeated too quickly" in line for line in journal):
            raise AssertionError("the journal does not say that systemd gave up: %s" % journal[-25:])
        reasons = [line for line in journal if line.startswith("linuxfb: ") or "no screens available" in line]
        if not reasons:
            raise AssertionError("the journal has no reason from the toolkit: %s" % journal[-25:])
        getty = guest_ok(blind, "systemctl is-active getty@tty1.service || true").strip()
        if getty != "active":
            raise AssertionError("on a board without a screen the first console's getty is %s" % getty)
        report["blind"] = ending
        report["reason"] = reasons[-1]
    finally:
        blind.stop()


# The kiosk on a 7-inch site panel: the screen's pixels, its diagonal as the
# kiosk unit's setting gives it to the program (the emulated screen reports
# its size at 100 dpi), and the spots a gloved finger misses by. The touch
# screen's glass is of the same size (board/sitescheduler-touch.desc).
PANEL = (800, 480)
PANEL_INCHES = 7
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
# A screen covers the display when nothing of the screen beneath it is left
# standing: no more than this many points, of every second pixel, of what
# the screen beneath drew (other than its window's or list's plain ground)
# stay unchanged, apart from picture buttons that stand at the same place on
# both, such as Back.
LEFTOVER_POINTS = 40
# What is left standing closer than this many pixels is one thing: a button
# with its picture, frame and label.
LEFTOVER_GAP = 6
# A pixel of text: darker than this sum of its three channels.
TEXT_DARKNESS = 300
# A new row of text under "Today" adds at least this many text pixels.
ROW_TEXT_PIXELS = 50
# A group of tile pixels this large (on a grid of every second pixel) is a
# picture button's tile.
TILE_POINTS = 200
# Tiles whose centres lie within this many pixels of the top row's are in it.
ROW_PIXELS = 40
# A list's white ground: at least this many points of every fourth pixel.
WHITE_POINTS = 1000
# The calendar's selected day and its navigation bar: at least this many
# points of every fourth pixel in the selection colour; a day cell lies this
# far below the bar at least.
SELECTION_POINTS = 400
CELL_BELOW_BAR = 20
# The green of a day that holds events in the calendar overview, and the
# least a marked cell shows of it, in points of every second pixel.
MARKED = (0, 255, 0)
MARKED_POINTS = 100
# The Accept picture's tick: at least this many points of every second pixel.
TICK_POINTS = 40
# The emulated screen is read this often while the board waits for Accept's
# row, to switch it off as soon as the row shows.
POWER_CUT_POLL_SECONDS = 0.05


def leftovers(shown, beneath):
    """What the screen beneath drew that still stands unchanged, other than
    picture buttons that both screens have at the same place."""
    standing = [(x, y) for x, y in beneath.points(lambda c: c != WHITE and not near(c, WINDOW, 3), step=2)
                if shown.at(x, y) == beneath.at(x, y)]
    return [group for group in blobs(standing, gap=LEFTOVER_GAP)
            if sum(1 for x, y in group if is_tile(shown.at(x, y))) < TILE_POINTS]


def check_covers(what, shown, beneath):
    left = leftovers(shown, beneath)
    points = sum(len(group) for group in left)
    if points > LEFTOVER_POINTS:
        biggest = left[0]
        raise AssertionError("%s does not cover the display: %d points of the screen beneath still show,"
                             " the most from %d,%d to %d,%d"
                             % (what, points, min(p[0] for p in biggest), min(p[1] for p in biggest),
                                max(p[0] for p in biggest), max(p[1] for p in biggest)))
    return points


def text_pixels(shown, box):
    return len(shown.points(lambda c: sum(c) < TEXT_DARKNESS, box, 1))


def top_row_tiles(shown):
    """The picture buttons' tiles in the screen's top row, from the left."""
    tiles = [centre(g) for g in blobs(shown.points(is_tile, step=2)) if len(g) > TILE_POINTS]
    if not tiles:
        return []
    top = min(y for _, y in tiles)
    return sorted(t for t in tiles if t[1] - top < ROW_PIXELS)


def kiosk_main_window(shown):
    return main_window_ground(shown) and len(top_row_tiles(shown)) == 3


def main_window_ground(shown):
    return shown.share(lambda c: near(c, WINDOW, 3)) > 0.6


def below_tiles(shown):
    """The main window under its buttons: the today panel."""
    bottom = max(p[1] for g in blobs(shown.points(is_tile, step=2)) if len(g) > TILE_POINTS for p in g)
    return (0, bottom + 1, shown.width, shown.height)


def list_ground(shown):
    found = blobs(shown.points(lambda c: c == WHITE, step=4), gap=8)
    return found[0] if found and len(found[0]) > WHITE_POINTS else None


def first_type(shown, ground):
    """The centre of the first type's picture on the list's white ground:
    Heavy lifting's, drawn on a tile as the buttons' pictures are."""
    left, top = min(p[0] for p in ground), min(p[1] for p in ground)
    right, bottom = max(p[0] for p in ground), max(p[1] for p in ground)
    pictures = blobs(shown.points(is_tile, (left, top, right, bottom), 2))
    assert pictures, "the list shows no picture on a tile"
    return centre(pictures[0])


def selection_points(shown):
    return len(shown.points(lambda c: near(c, SELECTION, 10), step=4))


def selected_day(shown):
    blue = blobs(shown.points(lambda c: near(c, SELECTION, 10), step=2))
    bar_bottom = max(p[1] for p in blue[0])
    cells = [g for g in blue[1:] if min(p[1] for p in g) > bar_bottom + CELL_BELOW_BAR]
    assert cells, "the date picker shows no selected day"
    return centre(cells[0])


def marked_day(shown):
    """The calendar overview's day that holds events: the biggest green cell."""
    green = blobs(shown.points(lambda c: near(c, MARKED, 30), step=2))
    assert green and len(green[0]) > MARKED_POINTS, "the calendar overview marks no day"
    return centre(green[0])


def ticks(shown):
    return shown.points(is_tick, step=2)


def finger_on_the_panel(machine, image, work, tour):
    """The kiosk at 800x480, used with a finger on its touch screen: an event
    made by taps, a double tap that drifts by 2 mm picking its type, every
    screen of the chain covering the whole display. The board is switched
    off as soon as Accept's row shows and booted again; the event is under
    "Today", and View and a tap on today show it. With tour, a folder, the
    kiosk's screens are saved there."""
    report = {}
    disk = os.path.join(work, "panel-rootfs.ext4")
    subprocess.run(["cp", "--sparse=always", os.path.join(image, "rootfs.ext4"), disk], check=True)

    def keep(shown, name):
        if tour:
            shown.save_png(os.path.join(tour, "kiosk-%s.png" % name))

    # systemd hands the setting to every unit it starts, as the kiosk unit's
    # own Environment= line would.
    panel = "systemd.setenv=SITESCHEDULER_SCREEN_INCHES=%g" % PANEL_INCHES
    board = Board(machine, image, work, "panel", panel, size=PANEL, disk=disk, touch=True)
    try:
        main = board.wait_for("the main window", kiosk_main_window, 600)
        wait_for_finger(board)
        started = time.monotonic()
        assert (main.width, main.height) == PANEL, "the screen is %dx%d" % (main.width, main.height)
        # The kernel's framebuffer, which the kiosk's window takes its size from.
        framebuffer = guest_ok(board, "cat /sys/class/graphics/fb0/virtual_size").strip()
        assert framebuffer == "%d,%d" % PANEL, "the kernel's framebuffer is %s" % framebuffer
        today = below_tiles(main)
        rows_before = text_pixels(main, today)

        board.finger.tap(main, *top_row_tiles(main)[0])
        picker = board.wait_for("the event-type picker", lambda s: list_ground(s) is not None, 60)
        check_covers("the event-type picker", picker, main)
        keep(picker, "event-type-picker")

        # A double tap whose second tap lands 2 mm beside the first, as a
        # gloved finger's does: the kiosk unit widens the toolkit's touch
        # double-tap distance, which the picker keeps to, for that.
        first = first_type(picker, list_ground(picker))
        board.finger.double_tap(picker, *first, drift_mm=DOUBLE_TAP_DRIFT_MM)
        dates = board.wait_for("the date picker after a double tap drifting %.0f mm" % DOUBLE_TAP_DRIFT_MM,
                               lambda s: selection_points(s) > SELECTION_POINTS, DRIFT_SECONDS)
        report["panel drift"] = "picked the type"
        check_covers("the date picker", dates, picker)
        keep(dates, "date-picker")

        board.finger.tap(dates, *selected_day(dates))
        editor = board.wait_for("the time editor", lambda s: len(ticks(s)) > TICK_POINTS
                                and selection_points(s) < SELECTION_POINTS, 60)
        check_covers("the time editor", editor, dates)
        keep(editor, "time-editor")

        board.finger.tap(editor, *centre(ticks(editor)))
        accepted = time.monotonic()
        while True:
            shown = board.screen()
            if (main_window_ground(shown) and not ticks(shown)
                    and text_pixels(shown, today) > rows_before + ROW_TEXT_PIXELS):
                break
            assert time.monotonic() - accepted < ROW_SECONDS, "no new row under Today within %d s of Accept" % ROW_SECONDS
            time.sleep(POWER_CUT_POLL_SECONDS)
        report["panel row"] = time.monotonic() - accepted
        board.power_cut()
        report["panel cut"] = time.monotonic() - accepted
        report["panel taps"] = accepted - started
    finally:
        board.stop()

    again = Board(machine, image, work, "panel-again", panel, size=PANEL, disk=disk, touch=True)
    try:
        again.wait_for("the main window after the power cut", kiosk_main_window, 600)
        report["panel again"] = again.seconds()
        main = again.wait_for("the event under Today after the power cut",
                              lambda s: kiosk_main_window(s) and text_pixels(s, today) > rows_before + ROW_TEXT_PIXELS,
                              30)
        keep(main, "main-window")
        wait_for_finger(again)

        # View, and a tap on the day it marks green: today, which holds the
        # event.
        again.finger.tap(main, *top_row_tiles(main)[1])
        overview = again.wait_for("the calendar overview", lambda s: selection_points(s) > SELECTION_POINTS, 60)
        check_covers("the calendar overview", overview, main)
        keep(overview, "calendar-overview")
        again.finger.tap(overview, *marked_day(overview))
        details = again.wait_for("the day details", lambda s: selection_points(s) < SELECTION_POINTS
                                 and not kiosk_main_window(s), 60)
        check_covers("the day details", details, overview)
        keep(details, "day-details")
    finally:
        again.stop()
        os.remove(disk)
    return report


def run(machine, image, work, screenshot):
    report = {"windows": [], "logins": []}
    full = machine == "arm64"
    # The boot figures: kiosk boots and plain boots taken in turn, so that a
    # slower stretch of the machine weighs on both kinds alike. The first
    # kiosk boot is also the one that is used.
    board = Board(machine, image, work, "kiosk", "sitescheduler.report")
    try:
        report["windows"].append(first_seen(board, kiosk_alone, 600))
        report["cold"] = report["windows"][0] - kiosk_started(board)
        main = board.wait_for("the main window", kiosk_alone, 60)
        make_event_by_taps(board, main, screenshot)
        # The figures of the program that made the event, before any crash.
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline and "board: Startup" not in board.serial_text():
            time.sleep(1)
        time.sleep(3)
        for line in board.serial_text().splitlines():
            if "board: " in line and line.split("board: ", 1)[1].startswith(("VmRSS", "Startup", "blame")):
                report.setdefault("lines", []).append(line.split("board: ", 1)[1])
        check_lockdown(board, report)
        check_crash_restart(board, report)
        check_quit(board, report)
        if full:
            check_crash_loop(board, report)
        check_switch_off(board, report)
    finally:
        board.stop()

    # The last plain boot runs on a disk of its own and ends in a power cut;
    # the boot after it has to find and mend the file system.
    disk = os.path.join(work, "power-cut.ext4")
    for boot in range(BOOTS):
        cut = full and boot == BOOTS - 1
        if cut:
            subprocess.run(["cp", "--sparse=always", os.path.join(image, "rootfs.ext4"), disk], check=True)
        plain = Board(machine, image, work, "plain%d" % boot, "systemd.mask=sitescheduler-kiosk.service",
                      disk=disk if cut else None)
        try:
            report["logins"].append(boot_to_login(plain))
            if cut:
                report["checked"] = "; ".join(root_checks(plain))
                guest_ok(plain, "touch /var/tmp/written-before-the-cut")
                plain.power_cut()
        finally:
            plain.stop()
        if boot < BOOTS - 1:
            report["windows"].append(boot_to_window(machine, image, work, "kiosk%d" % (boot + 1)))
    if full:
        check_power_cut(machine, image, work, disk, report)
        os.remove(disk)
    check_no_screen(machine, image, work, report)
    return report


def main():
    machine, image, work = sys.argv[1], sys.argv[2], sys.argv[3]
    screenshot = sys.argv[4] if len(sys.argv) > 4 else None
    os.makedirs(work, exist_ok=True)
    tour = os.environ.get("BOARD_TOUR")
    try:
        report = run(machine, image, work, screenshot)
        report.update(finger_on_the_panel(machine, image, work, tour))
    except AssertionError as failure:
        print("FAIL: %s; screen dumps and serial logs are in %s" % (failure, work))
        return 1
    size = sum(os.path.getsize(os.path.join(image, f)) for f in os.listdir(image))
    used = int(subprocess.run(["du", "-sk", image], capture_output=True, text=True).stdout.split()[0])
    window, login = statistics.median(report["windows"]), statistics.median(report["logins"])
    print("board: power-on to the painted main window, median of %d boots, %.1f s (%s); to the login prompt"
          " without the kiosk, median of %d boots, %.1f s (%s): ratio %.2f (target 1.00)"
          % (len(report["windows"]), window, " ".join("%.1f" % t for t in report["windows"]),
             len(report["logins"]), login, " ".join("%.1f" % t for t in report["logins"]), window / login))
    print("board: the kiosk unit's start to its painted main window at boot %.1f s" % report["cold"])
    print("board: crash (SIGSEGV) to the painted main window %.1f s (target %.1f; %s), core file %d bytes"
          % (report["restart"], RESTART_TARGET, report.get("restart split", "no split"), report["core"]))
    print("board: Quit to the first console's login prompt %.1f s" % report["quit"])
    print("board: systemd-analyze security %.1f (target %.1f); the program: %s"
          % (report["security"], SECURITY_TARGET, report["privileges"]))
    if "fsck" in report:
        print("board: the root file system checked at boot: %s; after a power cut: %s"
              % (report["checked"], report["fsck"]))
    for line in report.get("lines", []):
        print("board: " + line)
    print("board: without a screen the kiosk start ended with %s; the journal says: %s"
          % (report["blind"], report["reason"]))
    print("board: image %.0f MiB (%.0f MiB on disk, the file system sparse)" % (size / 2**20, used / 1024))
    print("board: at %dx%d with a finger, every screen of the chain covering the display, the event made by taps"
          " in %.1f s (a double tap drifting %.0f mm %s); its row under Today %.2f s after Accept, the board switched"
          " off %.2f s after Accept (%s %.1f s); booted again, the main window %.1f s after power-on, with the event"
          " under Today" % (PANEL + (report["panel taps"], DOUBLE_TAP_DRIFT_MM, report["panel drift"],
                                     report["panel row"], report["panel cut"],
                                     "within" if report["panel cut"] <= POWER_CUT_SECONDS else "NOT within",
                                     POWER_CUT_SECONDS, report["panel again"])))
    print("PASS: the scheduler came up on the board's screen and a whole event was made by taps, with the tablet"
          " and with a finger at %dx%d, and kept through a power cut" % PANEL)
    return 0


if __name__ == "__main__":
    sys.exit(main())
