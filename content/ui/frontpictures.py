#!/usr/bin/env python3
"""Draws the front-end pictures (splash, progress bar, menu icons) as PNG
files with the shared ink kit.

    frontpictures.py NAME OUTPUT

Names: splash (the start-up picture with the game's logo; written as PNG
data under the name the game asks for, the loader reads files by their
contents), ProgressBG, ProgressFG, one_star_square, lock."""
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inkkit as k  # noqa: E402

# Letters of the logo as ink strokes in a 36 x 60 cell, top left at (0, 0).
LETTERS = {
    "P": [[(0, 60), (0, 0), (24, 0), (34, 8), (34, 22), (24, 30), (0, 30)]],
    "L": [[(0, 0), (0, 60), (32, 60)]],
    "N": [[(0, 60), (0, 0), (32, 60), (32, 0)]],
    "K": [[(0, 0), (0, 60)], [(32, 0), (3, 34)], [(12, 24), (34, 60)]],
    "O": [[(17 + 17 * math.cos(2 * math.pi * i / 24), 30 + 30 * math.sin(2 * math.pi * i / 24))
           for i in range(25)]],
    "3": [[(0, 8), (10, 0), (26, 0), (34, 10), (30, 23), (15, 30), (30, 37), (35, 49), (27, 60), (9, 60),
           (0, 52)]],
}


def jitter(points, amount, seed):
    rng = random.Random(seed)
    return [(x + rng.uniform(-amount, amount), y + rng.uniform(-amount, amount)) for x, y in points]


def letter(c, ch, x, y, scale, colour, seed):
    for n, stroke in enumerate(LETTERS[ch]):
        pts = jitter([(x + px * scale, y + py * scale) for px, py in stroke], 0.8, seed + n)
        c.stroke([(px + 3.0, py + 3.0) for px, py in pts], 13.0 * scale, k.INK, 0.25, closed=False)
        c.stroke(pts, 13.0 * scale, k.INK, closed=False)
        c.stroke(pts, 8.0 * scale, colour, closed=False)


def circle(cx, cy, r, samples=40):
    return [(cx + r * math.cos(2.0 * math.pi * i / samples), cy + r * math.sin(2.0 * math.pi * i / samples))
            for i in range(samples)]


def wheel(c, cx, cy, r, seed):
    tyre = k.wobble(circle(cx, cy, r), 0.4, seed, step=4.0)
    c.fill_polygon(tyre, k.INK)
    hub = circle(cx, cy, r * 0.45, 20)
    c.fill_polygon(hub, k.PAPER)
    c.stroke(hub, 1.5, k.INK)


def car(c, x, y, tilt_seed):
    """A squashy red car, its window towards the right (the way it drives)."""
    body = k.wobble(k.rounded_rect(x, y, 92, 40, 16), 0.8, tilt_seed, step=5.0)
    c.fill_polygon([(px + 3.0, py + 3.0) for px, py in body], k.INK, 0.25)
    c.fill_polygon(body, k.RED)
    c.fill_polygon(body, k.INK, 0.18, k.hatch(6.0, 1.2))
    c.stroke(body, 2.5, k.INK)
    window = k.wobble(k.rounded_rect(x + 54, y + 7, 28, 16, 6), 0.4, tilt_seed + 1, step=4.0)
    c.fill_polygon(window, (0xd8, 0xec, 0xf7))
    c.stroke(window, 2.0, k.INK)
    # A happy face in the window.
    c.fill_polygon(circle(x + 73, y + 13, 2.0, 10), k.INK)
    c.stroke([(x + 64.0, y + 16.0), (x + 68.0, y + 19.0), (x + 73.0, y + 18.0)], 1.5, k.INK, closed=False)
    wheel(c, x + 20, y + 42, 13, tilt_seed + 2)
    wheel(c, x + 72, y + 42, 13, tilt_seed + 3)


def splash():
    w, h = 480, 320
    c = k.Canvas(w, h)
    c.fill_polygon([(0.0, 0.0), (w, 0.0), (w, h), (0.0, h)], k.PAPER, 1.0, k.grain(31, 0.05))
    # Ruled like a page of a notebook, with a red margin.
    for y in range(40, h, 22):
        c.stroke([(0.0, y + 0.5), (float(w), y + 0.5)], 1.0, k.BLUE, 0.18, closed=False)
    c.stroke([(44.5, 0.0), (44.5, float(h))], 1.0, k.RED, 0.35, closed=False)

    # Clouds.
    for cx, cy, rx, ry, seed in ((392, 46, 44, 18, 41), (92, 40, 30, 12, 42)):
        outline = k.wobble(k.cloud(cx, cy, rx, ry), 0.5, seed, step=5.0)
        c.fill_polygon([(x + 2.0, y + 2.0) for x, y in outline], k.INK, 0.15)
        c.fill_polygon(outline, (255, 255, 255), 0.95)
        c.stroke(outline, 2.0, k.INK)

    # The hill the car rolls over, and a second one behind it.
    back = [(0.0, 250.0)] + [(x, 232.0 - 26.0 * math.sin((x - 40.0) / 95.0)) for x in range(0, w + 1, 12)] + \
        [(float(w), float(h)), (0.0, float(h))]
    c.fill_polygon(back, k.TEAL, 0.45, k.hatch(7.0, 1.5, -30.0))
    c.stroke(back[1:-2], 2.0, k.INK, 0.6, closed=False)
    front = [(x, 262.0 - 30.0 * math.exp(-((x - 300.0) / 110.0) ** 2)) for x in range(0, w + 1, 10)]
    hill = front + [(float(w), float(h)), (0.0, float(h))]
    c.fill_polygon(hill, k.GREEN, 0.85)
    c.fill_polygon(hill, k.INK, 0.2, k.hatch(8.0, 1.5))
    c.stroke(jitter(front, 0.6, 51), 2.5, k.INK, closed=False)
    car(c, 250, 182, 61)
    # Speed lines behind the car.
    for i, y in enumerate((194, 206, 218)):
        c.stroke([(196.0 + 8 * i, float(y)), (236.0, float(y))], 2.0, k.INK, 0.7, closed=False)

    # The logo: PLONKO in felt-tip letters and a 3 on a yellow star.
    colours = (k.RED, k.ORANGE, k.YELLOW, k.GREEN, k.TEAL, k.BLUE)
    x = 70.0
    for i, ch in enumerate("PLONKO"):
        letter(c, ch, x, 74.0 + (6.0 if i % 2 else 0.0), 1.0, colours[i], 70 + i)
        x += 48.0
    badge = k.wobble(k.star(412, 104, 46, 23), 0.6, 81, step=5.0)
    c.fill_polygon([(px + 3.0, py + 3.0) for px, py in badge], k.INK, 0.25)
    c.fill_polygon(badge, k.YELLOW)
    c.fill_polygon(badge, k.ORANGE, 0.45, k.hatch(5.0, 1.2))
    c.stroke(badge, 2.5, k.INK)
    letter(c, "3", 402.0, 89.0, 0.55, k.PURPLE, 90)
    return c


def progress_bg():
    c = k.Canvas(256, 32)
    k.card(c, 3, 2, 248, 26, 12, (255, 255, 255), seed=33, shadow=True, pattern=k.grain(34, 0.06))
    return c


def progress_fg():
    c = k.Canvas(256, 32)
    strip = k.wobble(k.rounded_rect(2, 2, 252, 28, 12), 0.4, 35, step=6.0)
    c.fill_polygon(strip, k.RED, 0.9)
    c.fill_polygon(strip, k.INK, 0.22, k.hatch(8.0, 2.0))
    return c


def one_star_square():
    c = k.Canvas(64, 64)
    k.card(c, 4, 4, 54, 54, 10, k.PAPER, seed=37, pattern=k.grain(38, 0.06))
    outline = k.wobble(k.star(31, 32, 22, 9.5), 0.4, 39, step=4.0)
    c.fill_polygon(outline, k.YELLOW)
    c.fill_polygon(outline, k.ORANGE, 0.5, k.hatch(5.0, 1.2))
    c.stroke(outline, 2.0, k.INK)
    return c


def lock():
    c = k.Canvas(64, 64)
    shackle = [(20.0 + 12.0 - 12.0 * math.cos(math.pi * i / 12), 30.0 - 16.0 * math.sin(math.pi * i / 12))
               for i in range(13)]
    c.stroke(shackle, 8.0, k.INK, closed=False)
    c.stroke(shackle, 4.0, k.GREY, closed=False)
    k.card(c, 10, 28, 44, 30, 6, k.ORANGE, seed=43, pattern=k.hatch(5.0, 1.2, -45.0))
    c.fill_polygon(circle(32, 40, 4.5, 16), k.INK)
    c.fill_polygon([(30.0, 42.0), (34.0, 42.0), (35.0, 51.0), (29.0, 51.0)], k.INK)
    return c


PICTURES = {
    "splash": splash,
    "ProgressBG": progress_bg,
    "ProgressFG": progress_fg,
    "one_star_square": one_star_square,
    "lock": lock,
}


if __name__ == "__main__":
    sys.exit(k.run(PICTURES, __doc__))
