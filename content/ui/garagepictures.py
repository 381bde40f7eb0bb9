#!/usr/bin/env python3
"""Draws the car chooser's interface pictures as PNG files, with the shared
ink kit.

    garagepictures.py NAME OUTPUT.png

Names: garage_prev, garage_prev_pressed, garage_next, garage_next_pressed,
garage_edit, garage_edit_pressed, garage_import, garage_import_pressed,
garage_count, skin_list_bg, skin_list_bar, skin_highlight."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inkkit as k  # noqa: E402


def _button_card(size, colour, seed, pressed):
    """A square card; pressed: 2 px down and no shadow."""
    c = k.Canvas(size, size)
    k.card(c, 5, 5 + (2 if pressed else 0), size - 12, size - 12, size * 0.2, colour, seed=seed,
           shadow=not pressed, pattern=k.grain(seed + 1, 0.1))
    return c, (2 if pressed else 0)


def arrow(right, pressed):
    c, dy = _button_card(64, k.ORANGE, 71 if right else 73, pressed)
    pts = [(20.0, 18.0), (44.0, 32.0), (20.0, 46.0)] if right else [(44.0, 18.0), (20.0, 32.0), (44.0, 46.0)]
    pts = k.wobble([(x, y + dy) for x, y in pts], 0.4, 75, step=4.0)
    c.fill_polygon(pts, k.PAPER)
    c.stroke(pts, 2.5, k.INK)
    return c


def edit(pressed):
    """A pencil across the card: repaint this skin."""
    c, dy = _button_card(64, k.TEAL, 77, pressed)
    body = [(18.0, 40.0), (38.0, 20.0), (45.0, 27.0), (25.0, 47.0)]
    tip = [(18.0, 40.0), (25.0, 47.0), (15.0, 50.0)]
    body = k.wobble([(x, y + dy) for x, y in body], 0.3, 78, step=4.0)
    c.fill_polygon(body, k.YELLOW)
    c.stroke(body, 2.0, k.INK)
    tip = [(x, y + dy) for x, y in tip]
    c.fill_polygon(tip, k.PAPER)
    c.stroke(tip, 2.0, k.INK)
    c.stroke([(36.0, 22.0 + dy), (43.0, 29.0 + dy)], 3.0, k.RED, closed=False)
    return c


def import_photo(pressed):
    """A snapshot with a hill and a sun: bring in a photo."""
    c, dy = _button_card(64, k.GREEN, 81, pressed)
    photo = k.wobble(k.rounded_rect(15, 17 + dy, 34, 28, 3), 0.3, 82, step=4.0)
    c.fill_polygon(photo, k.PAPER)
    hill = [(16.0, 44.0 + dy), (26.0, 32.0 + dy), (34.0, 38.0 + dy), (40.0, 33.0 + dy), (48.0, 44.0 + dy)]
    c.fill_polygon(hill, k.BLUE, 0.8)
    sun = [(41 + 4 * math.cos(2 * math.pi * i / 16), 24 + dy + 4 * math.sin(2 * math.pi * i / 16)) for i in range(16)]
    c.fill_polygon(sun, k.YELLOW)
    c.stroke(photo, 2.0, k.INK)
    return c


def garage_count():
    c = k.Canvas(128, 64)
    k.card(c, 6, 6, 114, 50, 14, k.PAPER, seed=85, pattern=k.grain(86, 0.06))
    return c


def skin_list_bg():
    c = k.Canvas(128, 256)
    k.card(c, 5, 5, 116, 244, 14, k.PAPER, seed=87, pattern=k.grain(88, 0.06))
    for y in range(28, 240, 22):
        c.stroke([(14.0, float(y)), (114.0, y + 0.5)], 1.0, k.BLUE, 0.15, closed=False)
    return c


def skin_list_bar():
    c = k.Canvas(16, 64)
    bar = k.wobble(k.rounded_rect(3, 3, 10, 58, 5), 0.3, 89, step=4.0)
    c.fill_polygon(bar, k.GREY, 0.9)
    c.stroke(bar, 1.5, k.INK)
    return c


def skin_highlight():
    """A thick red felt-tip ring around the chosen skin."""
    c = k.Canvas(64, 64)
    ring = k.wobble(k.rounded_rect(4, 4, 56, 56, 10), 0.6, 91, step=4.0)
    c.stroke(ring, 4.0, k.RED)
    return c


PICTURES = {
    "garage_prev": lambda: arrow(False, False),
    "garage_prev_pressed": lambda: arrow(False, True),
    "garage_next": lambda: arrow(True, False),
    "garage_next_pressed": lambda: arrow(True, True),
    "garage_edit": lambda: edit(False),
    "garage_edit_pressed": lambda: edit(True),
    "garage_import": lambda: import_photo(False),
    "garage_import_pressed": lambda: import_photo(True),
    "garage_count": garage_count,
    "skin_list_bg": skin_list_bg,
    "skin_list_bar": skin_list_bar,
    "skin_highlight": skin_highlight,
}


if __name__ == "__main__":
    sys.exit(k.run(PICTURES, __doc__))
