#!/usr/bin/env python3
"""Boots the board image under qemu's -M virt board and uses the scheduler on
the emulated screen as a person would: taps sent as the tablet's absolute
positions and button presses over QMP, and what the screen shows read from
QMP screen dumps. Then boots the same image with the kiosk start masked, to
the serial console's login prompt, and reports both times from power-on, the
program's resident memory on the board and the image's size.

    board_test.py arm64|armhf IMAGE_FOLDER WORK_FOLDER [SCREENSHOT.png]

Taps are placed from what the screen shows: the picture buttons' tiles, the
list's white ground, the calendar's selected day, the Accept picture's green
tick. The screen dumps and the serial log stay in WORK_FOLDER on failure.
"""

import base64
import json
import os
import random
import socket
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

    def __init__(self, machine, image, work, name, kernel_options, screen=True, disk=None):
        self.work = work
        self.name = name
        self.dumps = 0
        self.serial = os.path.join(work, name + "-serial.log")
        self.socket_path = os.path.join(work, name + "-qmp.sock")
        agent_path = os.path.join(work, name + "-agent.sock")
        for path in (self.serial, self.socket_path, agent_path):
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
            command += ["-device", "virtio-gpu-pci"]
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

    def screen(self):
        self.dumps += 1
        path = os.path.join(self.work, "%s-%03d.ppm" % (self.name, self.dumps))
        self.command("screendump", filename=path)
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
        position = [
            {"type": "abs", "data": {"axis": "x", "value": x * 32767 // (shown.width - 1)}},
            {"type": "abs", "data": {"axis": "y", "value": y * 32767 // (shown.height - 1)}},
        ]
        self.command("input-send-event", events=position)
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


def run(machine, image, work, screenshot):
    report = {}
    board = Board(machine, image, work, "kiosk", "sitescheduler.report")
    try:
        main = board.wait_for("the main window", main_window, 600)
        report["window"] = board.seconds()
        rows_before = today_rows(main)

        # Add: the leftmost of the three tiles along the top.
        tiles = sorted(tile_centres(main, (0, 0, main.width, 150)))
        assert len(tiles) == 3, "expected Add, View and Quit along the top, found %d tiles" % len(tiles)
        board.tap(main, *tiles[0])
        picker = board.wait_for("the event-type picker", lambda s: white_ground(s) is not None, 60)

        # A double tap on the first type: the top left of the list's white ground.
        white = white_ground(picker)
        left = min(p[0] for p in white)
        top = min(p[1] for p in white)
        board.double_tap(picker, left + 40, top + 30)
        dates = board.wait_for("the date picker",
                               lambda s: len(s.points(lambda c: near(c, SELECTION, 10), step=4)) > 400, 60)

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

        # Accept: its green tick.
        board.tap(editor, *centre(editor.points(is_tick, step=2)))
        after = board.wait_for("a new row under Today",
                               lambda s: main_window(s) and not s.points(is_tick, step=2)
                               and today_rows(s) > rows_before + 50,
                               60)
        if screenshot:
            after.save_png(screenshot)

        deadline = time.monotonic() + 120
        while time.monotonic() < deadline and "board: Startup" not in board.serial_text():
            time.sleep(1)
        time.sleep(3)
        for line in board.serial_text().splitlines():
            if "board: " in line:
                report.setdefault("lines", []).append(line.split("board: ", 1)[1])
    finally:
        board.stop()

    # A board with no screen at all: the kiosk start tries three times, then
    # stays failed, and the journal has the toolkit's reason.
    blind = Board(machine, image, work, "noscreen", "sitescheduler.report", screen=False)
    try:
        deadline = time.monotonic() + 600
        while time.monotonic() < deadline and "board: kiosk " not in blind.serial_text():
            time.sleep(1)
        text = blind.serial_text()
        if "board: kiosk " not in text:
            raise AssertionError("the kiosk start on a board without a screen did not end")
        ending = text.split("board: kiosk ", 1)[1].splitlines()[0]
        # Three tries: systemd counts the fourth, refused, as a restart too.
        if "ActiveState=failed" not in ending or "NRestarts=3" not in ending:
            raise AssertionError("the kiosk start on a board without a screen ended with %s" % ending)
        journal = [line.split("board: journal ", 1)[1] for line in text.splitlines() if "board: journal " in line]
        reasons = [line for line in journal if line.startswith("linuxfb: ") or "no screens available" in line]
        if not reasons:
            raise AssertionError("the journal has no reason from the toolkit: %s" % journal)
        report["blind"] = ending.strip()
        report["reason"] = reasons[-1]
    finally:
        blind.stop()

    plain = Board(machine, image, work, "plain", "systemd.mask=sitescheduler-kiosk.service")
    try:
        deadline = time.monotonic() + 600
        while time.monotonic() < deadline and "login:" not in plain.serial_text():
            time.sleep(0.2)
        if "login:" not in plain.serial_text():
            raise AssertionError("the image without the kiosk start showed no login prompt")
        report["login"] = plain.seconds()
    finally:
        plain.stop()
    return report


def main():
    machine, image, work = sys.argv[1], sys.argv[2], sys.argv[3]
    screenshot = sys.argv[4] if len(sys.argv) > 4 else None
    os.makedirs(work, exist_ok=True)
    try:
        report = run(machine, image, work, screenshot)
    except AssertionError as failure:
        print("FAIL: %s; screen dumps and serial logs are in %s" % (failure, work))
        return 1
    size = sum(os.path.getsize(os.path.join(image, f)) for f in os.listdir(image))
    used = int(subprocess.run(["du", "-sk", image], capture_output=True, text=True).stdout.split()[0])
    print("board: power-on to the painted main window %.1f s, to the login prompt without the kiosk %.1f s:"
          " ratio %.2f (target 1.10)" % (report["window"], report["login"], report["window"] / report["login"]))
    for line in report.get("lines", []):
        print("board: " + line)
    print("board: without a screen the kiosk start ended with %s; the journal says: %s"
          % (report["blind"], report["reason"]))
    print("board: image %.0f MiB (%.0f MiB on disk, the file system sparse)" % (size / 2**20, used / 1024))
    print("PASS: the scheduler came up on the board's screen and a whole event was made by taps")
    return 0


if __name__ == "__main__":
    sys.exit(main())
