#!/usr/bin/env python3
"""Draws the pictures of the tutorial hints as PNG files.

    tutorialpictures.py NAME OUTPUT.png

Names: thumb, thumb-blink, thumb-touch, touch-car, finger."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inkkit as k  # noqa: E402


def ellipse(cx, cy, rx, ry, samples=48):
    return [(cx + rx * math.cos(2 * math.pi * i / samples), cy + ry * math.sin(2 * math.pi * i / samples))
            for i in range(samples)]


def digit(c, x, w, top, bottom, seed, skin, alpha=1.0):
    """One upright digit: a rounded bar from top to bottom with a nail."""
    outline = k.wobble(k.rounded_rect(x, top, w, bottom - top, w * 0.48), 0.5, seed, step=4.0)
    c.fill_polygon([(px + 2.0, py + 2.0) for px, py in outline], k.INK, 0.2 * alpha)
    c.fill_polygon(outline, skin, alpha, k.grain(seed, 0.05))
    c.stroke(outline, 2.0, k.INK, alpha)
    nail = k.wobble(k.rounded_rect(x + w * 0.22, top + w * 0.18, w * 0.56, w * 0.62, w * 0.22), 0.3, seed + 1,
                    step=3.0)
    c.fill_polygon(nail, k.PAPER, alpha)
    c.stroke(nail, 1.2, k.INK, 0.8 * alpha)


def thumb(state):
    """A thumb pressing down: plain, lit for the blink, pressed with rings."""
    c = k.Canvas(64, 64)
    skin = (0xf0, 0xc8, 0xa0) if state != "blink" else (0xf8, 0xe0, 0x90)
    if state == "touch":
        for r, a in ((28.0, 0.35), (22.0, 0.55)):
            c.stroke(k.wobble(ellipse(32, 14, r, r * 0.45), 0.4, 7, step=4.0), 2.0, k.ORANGE, a)
    top = 8.0 if state == "touch" else 4.0
    digit(c, 18.0, 28.0, top, 62.0, 3, skin)
    if state == "blink":
        c.fill_polygon(ellipse(32, 8, 12, 4), k.YELLOW, 0.6)
    return c


def touch_car():
    """The mark where a tap lands: two hand-drawn rings and a dot."""
    c = k.Canvas(64, 64)
    for r, a, seed in ((27.0, 0.9, 11), (18.0, 0.7, 12)):
        c.stroke(k.wobble(ellipse(32, 32, r, r), 0.6, seed, step=4.0), 2.5, k.RED, a)
    dot = k.wobble(ellipse(32, 32, 7, 7), 0.3, 13, step=3.0)
    c.fill_polygon(dot, k.ORANGE)
    c.stroke(dot, 1.5, k.INK)
    return c


def finger():
    """A pointing finger, tip at the top of the picture."""
    c = k.Canvas(64, 128)
    palm = k.wobble(k.rounded_rect(14.0, 70.0, 40.0, 54.0, 12.0), 0.5, 17, step=5.0)
    c.fill_polygon([(x + 2.0, y + 2.0) for x, y in palm], k.INK, 0.2)
    c.fill_polygon(palm, (0xf0, 0xc8, 0xa0), 1.0, k.grain(17, 0.05))
    c.stroke(palm, 2.0, k.INK)
    digit(c, 22.0, 18.0, 4.0, 86.0, 19, (0xf0, 0xc8, 0xa0))
    c.stroke([(20.0, 92.0), (50.0, 92.0)], 1.2, k.INK, 0.5, closed=False)
    return c


def upside_down(c):
    """The hints draw these pictures with a negative height, which turns
    them over: they are stored upside down so that they show upright."""
    rows = [c.px[y * c.w:(y + 1) * c.w] for y in range(c.h)]
    c.px = [p for row in reversed(rows) for p in row]
    return c


PICTURES = {
    "thumb": lambda: upside_down(thumb("plain")),
    "thumb-blink": lambda: upside_down(thumb("blink")),
    "thumb-touch": lambda: upside_down(thumb("touch")),
    "touch-car": touch_car,
    "finger": lambda: upside_down(finger()),
}


if __name__ == "__main__":
    sys.exit(k.run(PICTURES, __doc__))
