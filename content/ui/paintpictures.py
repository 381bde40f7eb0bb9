#!/usr/bin/env python3
"""Draws the paint editor's brushes and buttons as PNG files.

    paintpictures.py NAME OUTPUT.png

Brushes (white, their alpha is the paint's coverage; the editor tints them):
brush_round, brush_soft, brush_marker, brush_spray, brush_star, brush_hatch.
Icons: brush_round_icon, brush_soft_icon, brush_marker_icon,
brush_spray_icon, brush_star_icon, brush_hatch_icon,
brush_icon_undo_enabled, brush_icon_undo_disabled, paint_palette,
paint_blob, picker_panel, picker_swatch, picker_highlight."""
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inkkit as k  # noqa: E402

WHITE = (255, 255, 255)


def circle(cx, cy, r, samples=48):
    return [(cx + r * math.cos(2 * math.pi * i / samples), cy + r * math.sin(2 * math.pi * i / samples))
            for i in range(samples)]


def coverage(size, cover):
    """A white brush whose alpha at each pixel is cover(distance from the centre, x, y)."""
    c = k.Canvas(size, size)
    centre = size / 2.0
    for y in range(size):
        for x in range(size):
            a = cover(math.hypot(x + 0.5 - centre, y + 0.5 - centre), x, y)
            c.blend(x, y, WHITE, max(0.0, min(1.0, a)))
    return c


def brush_round(size=12):
    return coverage(size, lambda d, x, y: size / 2.0 - 0.5 - d)


def brush_soft(size=24):
    r = size / 2.0
    return coverage(size, lambda d, x, y: (1.0 - d / r) ** 2 if d < r else 0.0)


def brush_marker(size=16):
    # A chisel tip: a slanted flat stroke.
    f = size / 16.0
    c = k.Canvas(size, size)
    c.fill_polygon([(2.0 * f, 11.0 * f), (11.0 * f, 2.0 * f), (14.0 * f, 5.0 * f), (5.0 * f, 14.0 * f)], WHITE)
    return c


def brush_spray(size=32):
    f = size / 32.0
    rng = random.Random(421)
    c = k.Canvas(size, size)
    for _ in range(70):
        r = 14.0 * math.sqrt(rng.random())
        a = rng.random() * 2.0 * math.pi
        dot = (0.9 + 0.5 * rng.random()) * f
        c.fill_polygon(circle((16 + r * math.cos(a)) * f, (16 + r * math.sin(a)) * f, dot, 10), WHITE)
    return c


def brush_star(size=32):
    f = size / 32.0
    c = k.Canvas(size, size)
    c.fill_polygon(k.star(16.0 * f, 17.0 * f, 15.0 * f, 6.5 * f), WHITE)
    return c


def brush_hatch(size=24):
    f = size / 24.0
    c = k.Canvas(size, size)
    c.fill_polygon(circle(12.0 * f, 12.0 * f, 11.0 * f), WHITE, 1.0, k.hatch(4.0 * f, 1.5 * f))
    return c


def icon_card(seed, draw_mark, colour=k.PAPER):
    """A 64 x 64 paper card with a mark on it, as the editor's buttons are."""
    c = k.Canvas(64, 64)
    k.card(c, 5, 5, 52, 52, 9, colour, seed, pattern=k.grain(seed, 0.08))
    draw_mark(c)
    return c


def brush_icon(seed, brush):
    """The brush's own print, drawn again at the icon's size, in ink, on a card."""
    def draw(c):
        b = brush(36)
        for y in range(36):
            for x in range(36):
                c.blend(14 + x, 14 + y, k.INK, b.px[y * 36 + x][3])
    return icon_card(seed, draw)


def undo_arrow(colour, alpha):
    def draw(c):
        arc = [(32 + 14 * math.cos(math.radians(a)), 36 + 14 * math.sin(math.radians(a))) for a in range(200, 361, 10)]
        arc += [(32 + 14 * math.cos(math.radians(a)), 36 + 14 * math.sin(math.radians(a))) for a in range(0, 91, 10)]
        c.stroke(arc, 4.0, colour, alpha, closed=False)
        head = [(10.0, 24.0), (24.0, 22.0), (16.0, 36.0)]
        c.fill_polygon(head, colour, alpha)
    return draw


def paint_palette():
    def draw(c):
        board = k.wobble(circle(32.0, 33.0, 20.0), 0.5, 441, step=4.0)
        c.fill_polygon(board, (0xe8, 0xc9, 0x94))
        c.stroke(board, 2.0, k.INK)
        for (x, y), colour in zip(((24, 24), (35, 21), (44, 29), (22, 36)), (k.RED, k.YELLOW, k.BLUE, k.GREEN)):
            blob = circle(x, y, 4.5, 16)
            c.fill_polygon(blob, colour)
            c.stroke(blob, 1.2, k.INK)
        c.fill_polygon(circle(38.0, 42.0, 4.0, 16), k.PAPER)
    return icon_card(443, draw)


def paint_blob():
    # White so that the label's colour shows as it is.
    c = k.Canvas(64, 64)
    blob = k.wobble(k.cloud(32.0, 32.0, 22.0, 20.0, bumps=5), 1.2, 451, step=5.0)
    c.fill_polygon([(x + 2.0, y + 3.0) for x, y in blob], k.INK, 0.25)
    c.fill_polygon(blob, WHITE)
    c.stroke(blob, 2.0, k.INK)
    return c


def picker_panel():
    c = k.Canvas(256, 256)
    k.card(c, 6, 6, 240, 240, 16, k.PAPER, 461, pattern=k.grain(461, 0.06))
    return c


def picker_swatch():
    c = k.Canvas(32, 32)
    c.fill_polygon(k.rounded_rect(2, 2, 28, 28, 5), WHITE)
    return c


def picker_highlight():
    c = k.Canvas(32, 32)
    c.stroke(k.wobble(k.rounded_rect(2, 2, 28, 28, 5), 0.3, 471, step=4.0), 3.0, k.INK)
    return c


PICTURES = {
    "brush_round": brush_round,
    "brush_soft": brush_soft,
    "brush_marker": brush_marker,
    "brush_spray": brush_spray,
    "brush_star": brush_star,
    "brush_hatch": brush_hatch,
    "brush_round_icon": lambda: brush_icon(401, brush_round),
    "brush_soft_icon": lambda: brush_icon(403, brush_soft),
    "brush_marker_icon": lambda: brush_icon(405, brush_marker),
    "brush_spray_icon": lambda: brush_icon(407, brush_spray),
    "brush_star_icon": lambda: brush_icon(409, brush_star),
    "brush_hatch_icon": lambda: brush_icon(411, brush_hatch),
    "brush_icon_undo_enabled": lambda: icon_card(431, undo_arrow(k.INK, 1.0)),
    "brush_icon_undo_disabled": lambda: icon_card(431, undo_arrow(k.GREY, 0.6), colour=(0xe4, 0xe0, 0xd6)),
    "paint_palette": paint_palette,
    "paint_blob": paint_blob,
    "picker_panel": picker_panel,
    "picker_swatch": picker_swatch,
    "picker_highlight": picker_highlight,
}


if __name__ == "__main__":
    sys.exit(k.run(PICTURES, __doc__))
