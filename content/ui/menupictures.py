#!/usr/bin/env python3
"""Draws the interface pictures of the options, sharing options, credits and
star rewards as PNG files, with the shared ink kit.

    menupictures.py NAME OUTPUT.png

Names: options_panel, slider_track, slider_handle, toggle_on, toggle_off,
resetbtn, countdown_bg, star_frame, one_star, two_stars, three_stars."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inkkit as k  # noqa: E402


def options_panel():
    c = k.Canvas(512, 256)
    k.card(c, 6, 6, 496, 240, 22, k.PAPER, seed=41, pattern=k.grain(42, 0.06))
    # Faint ruled lines, as on a page of a notebook.
    for y in range(44, 236, 24):
        c.stroke([(24.0, float(y)), (488.0, y + 0.6)], 1.0, k.BLUE, 0.18, closed=False)
    return c


def slider_track():
    c = k.Canvas(256, 32)
    outline = k.wobble(k.rounded_rect(6, 10, 244, 12, 6), 0.4, 43, step=5.0)
    c.fill_polygon(outline, k.PAPER, 1.0, k.grain(44, 0.08))
    c.fill_polygon(outline, k.GREY, 0.6, k.hatch(5.0, 1.2))
    c.stroke(outline, 2.0, k.INK)
    return c


def slider_handle():
    c = k.Canvas(64, 64)
    circle = [(32 + 24 * math.cos(2 * math.pi * i / 40), 32 + 24 * math.sin(2 * math.pi * i / 40)) for i in range(40)]
    outline = k.wobble(circle, 0.5, 45, step=4.0)
    c.fill_polygon([(x + 3.0, y + 3.0) for x, y in outline], k.INK, 0.25)
    c.fill_polygon(outline, k.ORANGE)
    c.fill_polygon(outline, k.RED, 0.35, k.hatch(5.0, 1.4))
    c.stroke(outline, 2.5, k.INK)
    return c


def toggle(on):
    c = k.Canvas(128, 64)
    pill = k.wobble(k.rounded_rect(6, 10, 112, 42, 21), 0.5, 47, step=5.0)
    c.fill_polygon([(x + 3.0, y + 3.0) for x, y in pill], k.INK, 0.25)
    c.fill_polygon(pill, k.GREEN if on else k.GREY, 1.0, k.grain(48, 0.1))
    c.stroke(pill, 2.0, k.INK)
    cx = 92.0 if on else 32.0
    knob = [(cx + 16 * math.cos(2 * math.pi * i / 32), 31 + 16 * math.sin(2 * math.pi * i / 32)) for i in range(32)]
    knob = k.wobble(knob, 0.4, 49, step=4.0)
    c.fill_polygon(knob, k.PAPER, 1.0, k.grain(50, 0.06))
    c.stroke(knob, 2.0, k.INK)
    return c


def resetbtn():
    c = k.Canvas(64, 64)
    k.card(c, 5, 5, 52, 52, 14, k.RED, seed=51, pattern=k.grain(52, 0.1))
    # An arrow pointing left: back.
    arrow = [(14.0, 31.0), (30.0, 17.0), (30.0, 25.0), (48.0, 25.0), (48.0, 37.0), (30.0, 37.0), (30.0, 45.0)]
    arrow = k.wobble(arrow, 0.3, 53, step=4.0)
    c.fill_polygon(arrow, k.PAPER)
    c.stroke(arrow, 2.0, k.INK)
    return c


def countdown_bg():
    c = k.Canvas(256, 128)
    k.card(c, 6, 6, 240, 112, 18, k.PAPER, seed=55, pattern=k.grain(56, 0.06))
    c.stroke([(22.0, 96.0), (234.0, 97.0)], 1.5, k.RED, 0.5, closed=False)
    return c


def star_frame():
    c = k.Canvas(256, 128)
    frame = k.wobble(k.rounded_rect(4, 4, 248, 120, 14), 0.6, 57, step=6.0)
    c.fill_polygon(frame, k.PAPER, 0.35, k.hatch(9.0, 1.0, -45.0))
    c.stroke(frame, 2.5, k.INK)
    return c


def stars(count):
    c = k.Canvas(128, 64)
    spacing = 36.0
    first = 64.0 - spacing * (count - 1) / 2.0
    for i in range(count):
        outline = k.wobble(k.star(first + spacing * i, 34, 19, 8), 0.35, 59 + i, step=4.0)
        c.fill_polygon([(x + 2.0, y + 2.0) for x, y in outline], k.INK, 0.25)
        c.fill_polygon(outline, k.YELLOW)
        c.fill_polygon(outline, k.ORANGE, 0.5, k.hatch(4.0, 1.0))
        c.stroke(outline, 2.0, k.INK)
    return c


PICTURES = {
    "options_panel": options_panel,
    "slider_track": slider_track,
    "slider_handle": slider_handle,
    "toggle_on": lambda: toggle(True),
    "toggle_off": lambda: toggle(False),
    "resetbtn": resetbtn,
    "countdown_bg": countdown_bg,
    "star_frame": star_frame,
    "one_star": lambda: stars(1),
    "two_stars": lambda: stars(2),
    "three_stars": lambda: stars(3),
}


if __name__ == "__main__":
    sys.exit(k.run(PICTURES, __doc__))
