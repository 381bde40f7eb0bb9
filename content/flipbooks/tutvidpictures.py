#!/usr/bin/env python3
"""Draws the tutorial level's little films as flipbook sheets: eight frames
of 128 x 128 on a 512 x 256 sheet, four across and two down, read row by
row from the top-left, as the .flipbook files beside this script list them
(each frame stored upside down, as the level shows them turned over).

    tutvidpictures.py NAME OUTPUT.png

Names: tutvid_drive (hold the right side to drive), tutvid_grow (tap the car
to grow and climb a ledge), tutvid_shrink (tap again to shrink under a roof)."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui"))
import inkkit as k  # noqa: E402

TILE = 128
COLUMNS, ROWS = 4, 2
SKIN = (0xf0, 0xc8, 0xa0)


def ellipse(cx, cy, rx, ry, samples=32):
    return [(cx + rx * math.cos(2 * math.pi * i / samples), cy + ry * math.sin(2 * math.pi * i / samples))
            for i in range(samples)]


def frame_card(c, ox, oy, seed):
    """A frame of film: a paper card with its ink edge and two sprocket rows."""
    k.card(c, ox + 4, oy + 4, TILE - 11, TILE - 11, 8.0, k.PAPER, seed, pattern=k.grain(seed, 0.06))
    for i in range(6):
        for y in (oy + 10, oy + TILE - 17):
            c.fill_polygon(k.rounded_rect(ox + 13 + i * 17, y, 7, 4, 1.5, 2), k.INK, 0.35)


def ground(c, ox, oy, top, colour=k.GREEN):
    """A hatched strip under the points (x, y) of its top edge, inside the card."""
    pts = [(ox + x, oy + y) for x, y in top]
    outline = pts + [(pts[-1][0], oy + TILE - 20), (pts[0][0], oy + TILE - 20)]
    c.fill_polygon(outline, colour, 0.55, k.hatch(5.0, 2.0, 45.0))
    c.stroke(pts, 2.0, k.INK, closed=False)


def car(c, x, y, grown=0.0, seed=1):
    """The red car with its ground contact at (x, y), facing right; grown 0..1
    stretches it up as the transform does."""
    h = 14.0 + 12.0 * grown
    body = k.wobble(k.rounded_rect(x - 15, y - 6 - h, 30, h, 5.0, 3), 0.4, seed, 4.0)
    c.fill_polygon([(px + 2, py + 2) for px, py in body], k.INK, 0.2)
    c.fill_polygon(body, k.RED)
    c.stroke(body, 1.6, k.INK)
    window = k.rounded_rect(x + 3, y - 6 - h + 3, 9, 6 + 6 * grown, 2.0, 2)
    c.fill_polygon(window, (0xd8, 0xea, 0xf5))
    c.stroke(window, 1.0, k.INK, 0.9)
    for wx in (x - 9, x + 9):
        c.fill_polygon(ellipse(wx, y - 5, 5.5, 5.5), k.INK)
        c.fill_polygon(ellipse(wx, y - 5, 2.2, 2.2), k.GREY)


def tap(c, x, y, strength=1.0):
    """Two rings where a finger taps, and the fingertip."""
    for r, a in ((11.0, 0.45), (7.0, 0.8)):
        c.stroke(ellipse(x, y, r, r), 1.8, k.ORANGE, a * strength)
    tip = k.rounded_rect(x - 4, y - 2, 8, 22, 4.0, 3)
    c.fill_polygon(tip, SKIN)
    c.stroke(tip, 1.4, k.INK)


def hold_right(c, ox, oy, pressed):
    """The right half of the screen lit while a finger holds it."""
    if pressed:
        c.fill_polygon([(ox + 66, oy + 20), (ox + 116, oy + 20), (ox + 116, oy + 104), (ox + 66, oy + 104)],
                       k.YELLOW, 0.25)
        tap(c, ox + 96, oy + 40)
    c.stroke([(ox + 64, oy + 20), (ox + 64, oy + 104)], 1.0, k.INK, 0.3, closed=False)


def arrow_up(c, x, y):
    pts = [(x, y - 9), (x + 6, y - 2), (x + 2, y - 2), (x + 2, y + 6), (x - 2, y + 6), (x - 2, y - 2), (x - 6, y - 2)]
    c.fill_polygon(pts, k.BLUE)
    c.stroke(pts, 1.2, k.INK)


def arrow_down(c, x, y):
    arrow = [(px, 2 * y - py) for px, py in
             [(x, y - 9), (x + 6, y - 2), (x + 2, y - 2), (x + 2, y + 6), (x - 2, y + 6), (x - 2, y - 2), (x - 6, y - 2)]]
    c.fill_polygon(arrow, k.PURPLE)
    c.stroke(arrow, 1.2, k.INK)


FLOOR = 96


def drive_frame(c, ox, oy, i):
    ground(c, ox, oy, [(8, FLOOR), (120, FLOOR)])
    car(c, ox + 28 + i * 9, oy + FLOOR, 0.0, 40 + i)
    hold_right(c, ox, oy, 1 <= i <= 6)


def grow_frame(c, ox, oy, i):
    # The car rolls to a ledge too high for it, is tapped, grows and climbs.
    ground(c, ox, oy, [(8, FLOOR), (78, FLOOR), (79, FLOOR - 16), (120, FLOOR - 16)])
    xs = [26, 40, 50, 52, 58, 70, 86, 98]
    ys = [FLOOR, FLOOR, FLOOR, FLOOR, FLOOR, FLOOR - 6, FLOOR - 16, FLOOR - 16]
    grown = [0.0, 0.0, 0.0, 0.5, 1.0, 1.0, 1.0, 1.0]
    car(c, ox + xs[i], oy + ys[i], grown[i], 60 + i)
    if i in (2, 3):
        tap(c, ox + xs[i], oy + ys[i] - 16, 1.0 if i == 2 else 0.5)
    if i in (3, 4):
        arrow_up(c, ox + xs[i] - 26, oy + 46)


def shrink_frame(c, ox, oy, i):
    # The grown car meets a low roof, is tapped, shrinks and rolls under it.
    ground(c, ox, oy, [(8, FLOOR), (120, FLOOR)])
    roof = k.wobble(k.rounded_rect(ox + 70, oy + 56, 48, 12, 3.0, 2), 0.5, 77, 5.0)
    c.fill_polygon(roof, k.GREY, 0.8, k.hatch(4.0, 1.5, -45.0))
    c.stroke(roof, 2.0, k.INK)
    xs = [22, 34, 44, 46, 50, 66, 84, 102]
    grown = [1.0, 1.0, 1.0, 0.5, 0.0, 0.0, 0.0, 0.0]
    car(c, ox + xs[i], oy + FLOOR, grown[i], 80 + i)
    if i in (2, 3):
        tap(c, ox + xs[i], oy + FLOOR - 22, 1.0 if i == 2 else 0.5)
    if i in (3, 4):
        arrow_down(c, ox + xs[i] - 26, oy + 48)


def turn_tiles_over(c):
    """The level draws a film with its height up the world's y axis, which
    turns each frame over: every tile is stored upside down in its place so
    that it shows upright."""
    rows = [c.px[y * c.w:(y + 1) * c.w] for y in range(c.h)]
    out = []
    for r in range(ROWS):
        out.extend(reversed(rows[r * TILE:(r + 1) * TILE]))
    c.px = [p for row in out for p in row]
    return c


def sheet(draw, seed):
    c = k.Canvas(TILE * COLUMNS, TILE * ROWS)
    for i in range(COLUMNS * ROWS):
        ox, oy = (i % COLUMNS) * TILE, (i // COLUMNS) * TILE
        frame_card(c, ox, oy, seed + i)
        draw(c, ox, oy, i)
    return turn_tiles_over(c)


PICTURES = {
    "tutvid_drive": lambda: sheet(drive_frame, 100),
    "tutvid_grow": lambda: sheet(grow_frame, 200),
    "tutvid_shrink": lambda: sheet(shrink_frame, 300),
}

if __name__ == "__main__":
    sys.exit(k.run(PICTURES, __doc__))
