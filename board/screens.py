"""The emulated screen's dumps and what reads them: qemu's PPM screen dumps,
the colours the toolkit's Fusion style and the program's pictures draw, and
the tests that tell each of the kiosk's screens, and the restart's floor
window, from the others. Standard library only."""

import struct
import zlib

# Colours of what the screens show, as the toolkit's Fusion style and the
# program's pictures draw them. The kiosk takes the selection and the day
# marks darker than Fusion's own, so that they stand out in daylight.
WINDOW = (239, 239, 239)
WHITE = (255, 255, 255)
SELECTION = (19, 69, 100)
# The green of a day that holds events in the calendar overview; a selected
# one is framed in it.
MARKED = (0, 171, 0)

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
# The least a marked cell shows of the calendar overview's green, in points
# of every second pixel.
MARKED_POINTS = 100
# The Accept picture's tick: at least this many points of every second pixel.
TICK_POINTS = 40
# A screen blanked in the guest: this share of it, at least, is black.
BLANK_SHARE = 0.95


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


def is_dark(colour):
    return max(colour) < 40


class Screen:
    """One screen dump: a binary PPM as qemu's screendump writes it."""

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


# The kiosk at qemu's own screen size, tapped with the tablet.


def main_window(shown):
    # The main window fills the screen with the window's ground, its
    # buttons' tiles along the top.
    return shown.share(lambda c: near(c, WINDOW, 3)) > 0.6 and len(
        shown.points(is_tile, (0, 0, shown.width, 150), 4)) > 100


def white_ground(shown):
    """The biggest white area: the event-type picker's list."""
    found = blobs(shown.points(lambda c: c == WHITE, step=4), gap=8)
    return found[0] if found and len(found[0]) > WHITE_POINTS else None


def tile_centres(shown, box):
    return [centre(group) for group in blobs(shown.points(is_tile, box, 2)) if len(group) > TILE_POINTS]


def top_tiles(shown):
    """The main window's picture buttons along its top, from the left."""
    return sorted(tile_centres(shown, (0, 0, shown.width, 150)))


def today_rows(shown):
    """How many pixels of text stand in the today panel's first row: under
    the "Today" heading, at the window's left, where no dialog reaches."""
    return len(shown.points(lambda c: sum(c) < TEXT_DARKNESS, (0, 118, 400, 170), 1))


def kiosk_alone(shown):
    """The main window, with no other screen over it."""
    return main_window(shown) and white_ground(shown) is None


def date_picker(shown):
    return selection_points(shown) > SELECTION_POINTS


def time_editor(shown):
    return len(ticks(shown)) > TICK_POINTS and selection_points(shown) < SELECTION_POINTS


def blank(shown):
    return shown.share(is_dark) > BLANK_SHARE


# What every screen of a chain must do: cover the one beneath.


def leftovers(shown, beneath):
    """What the screen beneath drew that still stands unchanged, other than
    picture buttons that both screens have at the same place."""
    standing = [(x, y) for x, y in beneath.points(lambda c: c != WHITE and not near(c, WINDOW, 3), step=2)
                if shown.at(x, y) == beneath.at(x, y)]
    return [group for group in blobs(standing, gap=LEFTOVER_GAP)
            if sum(1 for x, y in group if is_tile(shown.at(x, y))) < TILE_POINTS]


def check_covers(what, shown, beneath):
    """The points of the screen beneath still showing, few enough; raises
    AssertionError where the screen does not cover the display."""
    left = leftovers(shown, beneath)
    points = sum(len(group) for group in left)
    if points > LEFTOVER_POINTS:
        biggest = left[0]
        raise AssertionError("%s does not cover the display: %d points of the screen beneath still show,"
                             " the most from %d,%d to %d,%d"
                             % (what, points, min(p[0] for p in biggest), min(p[1] for p in biggest),
                                max(p[0] for p in biggest), max(p[1] for p in biggest)))
    return "%d points of the screen beneath still show" % points


# The kiosk on the 7-inch panel, used with a finger.


def text_pixels(shown, box):
    return len(shown.points(lambda c: sum(c) < TEXT_DARKNESS, box, 1))


def top_row_tiles(shown):
    """The picture buttons' tiles in the screen's top row, from the left."""
    tiles = [centre(g) for g in blobs(shown.points(is_tile, step=2)) if len(g) > TILE_POINTS]
    if not tiles:
        return []
    top = min(y for _, y in tiles)
    return sorted(t for t in tiles if t[1] - top < ROW_PIXELS)


def leave_question(shown):
    """The question Quit asks in the kiosk, filling the display: two picture
    buttons, Back in the top row at the right and Leave in the bottom half
    at the left."""
    tiles = [centre(g) for g in blobs(shown.points(is_tile, step=2)) if len(g) > TILE_POINTS]
    if len(tiles) != 2 or not main_window_ground(shown):
        return False
    top, bottom = sorted(tiles, key=lambda t: t[1])
    return top[0] > shown.width // 2 and bottom[0] < shown.width // 2 and bottom[1] > shown.height // 2


def leave_tile(shown):
    """Where Leave stands on the question: the lower of its two buttons."""
    tiles = [centre(g) for g in blobs(shown.points(is_tile, step=2)) if len(g) > TILE_POINTS]
    return max(tiles, key=lambda t: t[1])


def main_window_ground(shown):
    return shown.share(lambda c: near(c, WINDOW, 3)) > 0.6


def lowest_button(shown):
    """The box (left, top, right, bottom) of the lowest push button in the
    screen's lower half: a frame off the window's ground, as Fusion draws
    it, with text inside it. None where there is none."""
    half = shown.height // 2
    found = []
    for group in blobs(shown.points(lambda c: not near(c, WINDOW, 3), (0, half, shown.width, shown.height), 2)):
        box = (min(p[0] for p in group), min(p[1] for p in group), max(p[0] for p in group) + 2,
               max(p[1] for p in group) + 2)
        if box[2] - box[0] > 20 and box[3] - box[1] > 10 and text_pixels(shown, box) > 0:
            found.append(box)
    return max(found, key=lambda b: b[3]) if found else None


def message_box(shown):
    """A message box filling the display: the window's ground, none of the
    main window's picture buttons, and a push button at its foot."""
    return main_window_ground(shown) and not top_row_tiles(shown) and lowest_button(shown) is not None


def kiosk_main_window(shown):
    return main_window_ground(shown) and len(top_row_tiles(shown)) == 3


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
    """The calendar's selected day: the blue cell under its blue navigation
    bar."""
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


def console_cursor_line(shown, lines, columns, x, y):
    """Whether the text console is on the screen (mostly black) with text
    drawn on the cursor's line, left of the cursor."""
    if shown.share(is_dark) < 0.8:
        return False
    cell_width, cell_height = shown.width // columns, shown.height // lines
    box = (0, y * cell_height, max(x - 1, 1) * cell_width, (y + 1) * cell_height)
    return len(shown.points(lambda c: min(c) > 120, box, 1)) > 20 * len("login:")
