#!/usr/bin/env python3
"""Draws the pictures of the rewind point chooser as PNG files, with the
shared ink kit.

    rewindpictures.py NAME OUTPUT.png

Names: rewind_older, rewind_older_pressed, rewind_newer, rewind_newer_pressed,
rewind_go, rewind_go_pressed, rewind_strip, rewind_dial."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inkkit as k  # noqa: E402


def _disc(c, cx, cy, r, fill, seed, pressed):
    circle = [(cx + r * math.cos(2 * math.pi * i / 48), cy + r * math.sin(2 * math.pi * i / 48)) for i in range(48)]
    outline = k.wobble(circle, 0.6, seed, step=4.0)
    shift = 1.5 if pressed else 4.0
    c.fill_polygon([(x + shift, y + shift) for x, y in outline], k.INK, 0.25)
    if pressed:
        outline = [(x + 2.0, y + 2.0) for x, y in outline]
    c.fill_polygon(outline, fill, 1.0, k.grain(seed + 1, 0.08))
    c.fill_polygon(outline, k.INK, 0.12, k.hatch(6.0, 1.2))
    c.stroke(outline, 3.0, k.INK)
    return 2.0 if pressed else 0.0


def _arrow(c, cx, cy, size, pointing_left, seed):
    d = -1.0 if pointing_left else 1.0
    head = [(cx + d * size, cy), (cx - d * size * 0.1, cy - size * 0.85), (cx - d * size * 0.1, cy + size * 0.85)]
    shaft = [(cx - d * size * 0.1, cy - size * 0.35), (cx - d * size, cy - size * 0.35),
             (cx - d * size, cy + size * 0.35), (cx - d * size * 0.1, cy + size * 0.35)]
    for shape in (shaft, head):
        outline = k.wobble(shape, 0.5, seed, step=4.0)
        c.fill_polygon(outline, k.PAPER, 1.0)
        c.stroke(outline, 2.5, k.INK)


def step_button(pointing_left, pressed):
    c = k.Canvas(128, 128)
    off = _disc(c, 62, 62, 52, k.TEAL if pointing_left else k.BLUE, 71 if pointing_left else 73, pressed)
    _arrow(c, 62 + off, 62 + off, 30, pointing_left, 75)
    return c


def go_button(pressed):
    c = k.Canvas(128, 128)
    off = _disc(c, 62, 62, 54, k.ORANGE, 77, pressed)
    cx, cy = 62 + off, 62 + off
    # A curled arrow turning back: the sign of going back in time.
    arc = [(cx + 30 * math.cos(a), cy + 30 * math.sin(a))
           for a in [math.radians(200 + 290 * i / 30) for i in range(31)]]
    c.stroke(arc, 9.0, k.INK, 1.0, closed=False)
    c.stroke(arc, 5.0, k.PAPER, 1.0, closed=False)
    tip_x, tip_y = arc[0]
    head = k.wobble([(tip_x - 14, tip_y - 4), (tip_x + 10, tip_y - 14), (tip_x + 4, tip_y + 12)], 0.4, 79, step=4.0)
    c.fill_polygon(head, k.PAPER)
    c.stroke(head, 2.5, k.INK)
    return c


def strip():
    """The band the chosen moment's time sits on."""
    c = k.Canvas(512, 96)
    k.card(c, 6, 8, 496, 76, 18, k.PAPER, seed=81, pattern=k.grain(82, 0.06))
    for i in range(12):
        x = 40.0 + i * 39.0
        c.stroke([(x, 62.0), (x + 0.5, 76.0)], 1.5, k.INK, 0.45, closed=False)
    return c


def dial():
    """The backdrop of the countdown number."""
    c = k.Canvas(256, 256)
    ring = [(128 + 108 * math.cos(2 * math.pi * i / 72), 128 + 108 * math.sin(2 * math.pi * i / 72)) for i in range(72)]
    outline = k.wobble(ring, 0.8, 83, step=5.0)
    c.fill_polygon([(x + 4.0, y + 4.0) for x, y in outline], k.INK, 0.25)
    c.fill_polygon(outline, k.PAPER, 1.0, k.grain(84, 0.06))
    c.fill_polygon(outline, k.YELLOW, 0.35, k.hatch(7.0, 1.5))
    c.stroke(outline, 3.0, k.INK)
    for i in range(12):
        a = 2 * math.pi * i / 12
        c.stroke([(128 + 92 * math.cos(a), 128 + 92 * math.sin(a)), (128 + 102 * math.cos(a), 128 + 102 * math.sin(a))],
                 3.0, k.INK, 0.8, closed=False)
    return c


PICTURES = {
    "rewind_older": lambda: step_button(True, False),
    "rewind_older_pressed": lambda: step_button(True, True),
    "rewind_newer": lambda: step_button(False, False),
    "rewind_newer_pressed": lambda: step_button(False, True),
    "rewind_go": lambda: go_button(False),
    "rewind_go_pressed": lambda: go_button(True),
    "rewind_strip": strip,
    "rewind_dial": dial,
}


if __name__ == "__main__":
    sys.exit(k.run(PICTURES, __doc__))
