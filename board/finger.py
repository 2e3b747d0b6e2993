"""The finger on the board's touch screen: a multitouch device that the
guest makes through uinput (board/sitescheduler-touch*), played from the
evemu events the test writes to its serial port. Standard library only."""

import os
import socket

# The board test's touch screen in the guest: the serial port that carries
# its events, and its description, which gives the size of its glass.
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
    """A finger on the touch screen. Positions are a screen dump's pixels,
    mapped onto the glass as libinput maps the glass onto the screen."""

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
