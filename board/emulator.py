"""The emulated board: one boot of the image under qemu's -M virt board,
driven over QMP (the tablet's taps, screen dumps, the power), and QEMU's
guest agent in it, through which the test runs commands as root. Standard
library only."""

import base64
import json
import os
import random
import socket
import subprocess
import time

import finger
from screens import Screen

# The board's clock: the emulated RTC starts at this moment, so the day the
# date picker opens on, and the hours the today panel keeps, never depend
# on when the test runs.
BOARD_MOMENT = "2031-05-14T08:00:00"

# The emulated board of each architecture.
MACHINES = {
    "arm64": ["qemu-system-aarch64", "-M", "virt", "-cpu", "cortex-a53"],
    "armhf": ["qemu-system-arm", "-M", "virt", "-cpu", "cortex-a15"],
}

# The screen dumps of each boot kept in the work folder: the newest ones.
KEPT_DUMPS = 5


class BoardGone(Exception):
    """The emulator has ended: nothing more can be asked of this boot."""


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
                 touch=False, network=None):
        """size: the screen's width and height in pixels, qemu's own when
        None; touch: a touch screen beside the tablet; network: the options
        of qemu's user network for a virtio network card, no card when
        None."""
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
            "-serial", "file:" + self.serial,
            "-qmp", "unix:" + self.socket_path + ",server=on,wait=off",
            "-no-reboot",
        ]
        if network is None:
            command += ["-nic", "none"]
        else:
            # No boot ROM: the board boots its kernel directly, and the
            # card's ROM comes only with qemu's recommended packages.
            command += ["-netdev", "user,id=net," + network, "-device", "virtio-net-pci,netdev=net,romfile="]
        if screen:
            command += ["-device", "virtio-gpu-pci" + (",xres=%d,yres=%d" % size if size else "")]
        if touch:
            command += [
                "-chardev", "socket,id=touch,server=on,wait=off,path=" + touch_path,
                "-device", "virtserialport,chardev=touch,name=" + finger.TOUCH_PORT,
            ]
        self.started = time.monotonic()
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.exists(self.socket_path) or self.process.poll() is not None:
                break
            time.sleep(0.05)
        if self.process.poll() is not None:
            raise BoardGone("qemu did not start for %s (exit %d)" % (name, self.process.returncode))
        try:
            self.qmp = socket.socket(socket.AF_UNIX)
            self.qmp.connect(self.socket_path)
            self.replies = self.qmp.makefile("rw")
            self._read()
            self.command("qmp_capabilities")
        except (OSError, RuntimeError, ValueError):
            self.process.kill()
            self.process.wait(timeout=20)
            raise
        self.agent = Agent(agent_path)
        self.finger = finger.Touch(touch_path) if touch else None

    def _raise_gone(self, error):
        """Raises the board's going where the emulator has ended, else the
        error as it stands."""
        if self.process.poll() is not None:
            raise BoardGone("the emulator of %s ended (exit %d): %s"
                            % (self.name, self.process.returncode, error)) from error
        raise error

    def _read(self):
        line = self.replies.readline()
        if not line:
            raise RuntimeError("qemu closed its QMP socket")
        return json.loads(line)

    def command(self, name, **arguments):
        try:
            self.replies.write(json.dumps({"execute": name, "arguments": arguments}) + "\n")
            self.replies.flush()
            while True:
                reply = self._read()
                if "return" in reply:
                    return reply["return"]
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (name, reply["error"]))
        except (OSError, RuntimeError, ValueError) as error:
            # The emulator may be on its way out: give it a moment to end.
            try:
                self.process.wait(timeout=2)
            except subprocess.TimeoutExpired:
                pass
            self._raise_gone(error)

    def seconds(self):
        return time.monotonic() - self.started

    def dump_path(self, number):
        return os.path.join(self.work, "%s-%03d.ppm" % (self.name, number))

    def last_dump(self):
        return "%s-%03d.ppm" % (self.name, self.dumps)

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
        raise AssertionError("the screen did not show %s within %d s (last dump %s)"
                             % (what, timeout, self.last_dump()))

    def first_seen(self, what, test, timeout):
        """The board's seconds at the first screen dump that passes the
        test: no wait for the screen to settle, so that a time is not
        overstated."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            moment = self.seconds()
            if test(self.screen()):
                return moment
            time.sleep(0.1)
        raise AssertionError("the screen did not show %s within %d s (last dump %s)"
                             % (what, timeout, self.last_dump()))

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
        try:
            self.agent.wait(300)
            return self.agent.run(command, timeout)
        except (OSError, RuntimeError, AssertionError) as error:
            self._raise_gone(error)

    def guest_ok(self, command, timeout=60):
        """The output of a shell command in the guest that must succeed."""
        code, output = self.guest(command, timeout)
        if code != 0:
            raise AssertionError("in the guest, %r failed (%d): %s" % (command, code, output.strip()))
        return output

    def power_cut(self):
        """Ends the emulator at once, as a power cut ends a board."""
        self.process.kill()
        self.process.wait(timeout=20)

    def stop(self):
        if self.agent.link is not None:
            self.agent.link.close()
        if self.process.poll() is None:
            try:
                self.command("quit")
            except (BoardGone, RuntimeError, OSError):
                pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(timeout=20)
