#!/usr/bin/env python3
"""Draws the pictures of the level leaderboards as PNG files, with the shared
ink kit: the ghost-race button, the line between rows and the spinner.

    leaderboardpictures.py NAME OUTPUT.png

Names: raceghost, divider, spinner."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inkkit as k  # noqa: E402


def raceghost():
    """A friendly sheet ghost on a round paper button."""
    c = k.Canvas(64, 64)
    button = k.wobble([(32 + 28 * math.cos(2 * math.pi * i / 40), 32 + 28 * math.sin(2 * math.pi * i / 40))
                       for i in range(40)], 0.5, 401, step=4.0)
    c.fill_polygon([(x + 2.5, y + 2.5) for x, y in button], k.INK, 0.25)
    c.fill_polygon(button, k.BLUE, 1.0, k.grain(402, 0.1))
    c.stroke(button, 2.0, k.INK)
    top = [(32 + 13 * math.cos(math.radians(a)), 27 + 13 * math.sin(math.radians(a))) for a in range(180, 361, 15)]
    hem = [(45, 46), (40.5, 42), (36, 46), (32, 42), (28, 46), (23.5, 42), (19, 46)]
    sheet = k.wobble(top + hem, 0.3, 403, step=3.0)
    c.fill_polygon(sheet, k.PAPER, 1.0, k.grain(404, 0.05))
    c.stroke(sheet, 1.8, k.INK)
    for x in (27.0, 37.0):
        c.fill_polygon([(x + 2.2 * math.cos(2 * math.pi * i / 12), 28 + 3.0 * math.sin(2 * math.pi * i / 12))
                        for i in range(12)], k.INK)
    return c


def divider():
    """A pencil line across the page, faint at both ends."""
    c = k.Canvas(256, 8)
    for x in range(256):
        fade = min(1.0, x / 40.0, (255 - x) / 40.0)
        y = 4.0 + 0.6 * math.sin(x * 0.09)
        for py in range(8):
            cover = max(0.0, min(1.0, 1.4 - abs(py + 0.5 - y)))
            c.blend(x, py, k.INK, 0.55 * fade * cover)
    return c


def spinner():
    """Eight ink dots round a circle, fading one after another."""
    c = k.Canvas(64, 64)
    for i in range(8):
        a = 2 * math.pi * i / 8
        x, y = 32 + 21 * math.cos(a), 32 + 21 * math.sin(a)
        r = 3.0 + 2.5 * i / 7.0
        dot = k.wobble([(x + r * math.cos(2 * math.pi * j / 16), y + r * math.sin(2 * math.pi * j / 16))
                        for j in range(16)], 0.2, 410 + i, step=2.0)
        c.fill_polygon(dot, k.ORANGE, 0.25 + 0.75 * i / 7.0)
        c.stroke(dot, 1.2, k.INK, 0.3 + 0.7 * i / 7.0)
    return c


PICTURES = {"raceghost": raceghost, "divider": divider, "spinner": spinner}

if __name__ == "__main__":
    sys.exit(k.run(PICTURES, __doc__))
