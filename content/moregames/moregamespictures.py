#!/usr/bin/env python3
"""Draws the more-games screen's pictures with the shared ink kit: the
paper background, the blank cover shown while a cover loads, and the covers
and backs of the bundled list of games.

    moregamespictures.py NAME OUTPUT

Names: background, blank, cover-puddle, cover-kite, cover-pebble,
cover-rocket, back-puddle, back-kite, back-pebble, back-rocket."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui"))
import inkkit as k  # noqa: E402


def background():
    c = k.Canvas(512, 384)
    sheet = [(0, 0), (512, 0), (512, 384), (0, 384)]
    c.fill_polygon(sheet, k.PAPER, 1.0)
    c.fill_polygon(sheet, k.GREY, 0.12, k.grain(301, 0.5))
    # Faint squared paper, a margin line and a shelf the covers stand on.
    for x in range(0, 512, 24):
        c.stroke([(x + 0.5, 0), (x + 0.5, 384)], 1.0, k.BLUE, 0.10, closed=False)
    for y in range(0, 384, 24):
        c.stroke([(0, y + 0.5), (512, y + 0.5)], 1.0, k.BLUE, 0.10, closed=False)
    c.stroke([(40.5, 0), (40.5, 384)], 1.5, k.RED, 0.35, closed=False)
    shelf = k.wobble([(0, 262), (512, 262), (512, 268), (0, 268)], 0.6, 303)
    c.fill_polygon(shelf, k.GREY, 0.35)
    return c


def _cover(fill, seed, emblem):
    c = k.Canvas(256, 256)
    k.card(c, 10, 10, 232, 232, 18, fill, seed, pattern=k.grain(seed + 1, 0.1))
    c.fill_polygon(k.wobble(k.rounded_rect(10, 10, 232, 232, 18), 0.6, seed), k.INK, 0.10, k.hatch(9.0, 1.4))
    emblem(c)
    return c


def _disc(c, cx, cy, r, fill, seed, n=40):
    pts = k.wobble([(cx + r * math.cos(2 * math.pi * i / n), cy + r * math.sin(2 * math.pi * i / n))
                    for i in range(n)], 0.6, seed, step=4.0)
    c.fill_polygon(pts, fill, 1.0)
    c.stroke(pts, 2.5, k.INK)


def _puddle(c):
    cloud = k.wobble(k.cloud(128, 96, 70, 40), 0.8, 311, step=5.0)
    c.fill_polygon(cloud, k.PAPER, 1.0)
    c.stroke(cloud, 3.0, k.INK)
    for i, (x, y) in enumerate(((92, 160), (128, 176), (164, 158))):
        drop = k.wobble([(x, y - 22), (x + 11, y), (x, y + 10), (x - 11, y)], 0.5, 313 + i, step=3.0)
        c.fill_polygon(drop, k.BLUE, 0.9)
        c.stroke(drop, 2.5, k.INK)


def _kite(c):
    kite = k.wobble([(128, 40), (186, 110), (128, 200), (70, 110)], 0.7, 321)
    c.fill_polygon(kite, k.RED, 0.95)
    c.stroke(kite, 3.0, k.INK)
    c.stroke([(128, 40), (128, 200)], 2.0, k.INK, 0.8, closed=False)
    c.stroke([(70, 110), (186, 110)], 2.0, k.INK, 0.8, closed=False)
    tail = [(128 + 18 * math.sin(t / 3.0), 200 + t) for t in range(0, 40, 4)]
    c.stroke(tail, 2.5, k.INK, 1.0, closed=False)
    star = k.wobble(k.star(196, 56, 22, 10), 0.5, 323, step=3.0)
    c.fill_polygon(star, k.YELLOW, 1.0)
    c.stroke(star, 2.5, k.INK)


def _pebble(c):
    hill = k.wobble([(20, 200), (90, 150), (170, 170), (236, 130), (236, 236), (20, 236)], 0.8, 331)
    c.fill_polygon(hill, k.GREEN, 0.9)
    c.stroke(hill, 3.0, k.INK)
    _disc(c, 110, 118, 38, k.GREY, 333)
    c.fill_polygon(k.wobble(k.rounded_rect(96, 104, 8, 8, 3), 0.3, 335), k.INK, 1.0)
    c.fill_polygon(k.wobble(k.rounded_rect(118, 104, 8, 8, 3), 0.3, 337), k.INK, 1.0)


def _rocket(c):
    body = k.wobble([(128, 36), (160, 96), (160, 176), (96, 176), (96, 96)], 0.7, 341)
    c.fill_polygon(body, k.PAPER, 1.0)
    c.stroke(body, 3.0, k.INK)
    for side in (-1, 1):
        fin = k.wobble([(128 + side * 32, 140), (128 + side * 62, 196), (128 + side * 32, 176)], 0.5, 343 + side)
        c.fill_polygon(fin, k.RED, 1.0)
        c.stroke(fin, 2.5, k.INK)
    _disc(c, 128, 112, 16, k.TEAL, 347)
    flame = k.wobble([(106, 180), (150, 180), (128, 226)], 0.6, 349, step=3.0)
    c.fill_polygon(flame, k.ORANGE, 1.0)
    c.stroke(flame, 2.5, k.INK)


def _back(width, height, fill, seed, emblem):
    """A picture of the game being played: a card with a small scene."""
    c = k.Canvas(width, height)
    k.card(c, 8, 8, width - 16, height - 16, 14, k.PAPER, seed, pattern=k.grain(seed + 1, 0.08))
    ground = k.wobble([(8, height * 0.72), (width - 8, height * 0.62), (width - 8, height - 8), (8, height - 8)],
                      0.7, seed + 2)
    c.fill_polygon(ground, fill, 0.85)
    c.stroke(ground, 2.5, k.INK)
    emblem(c, width, height)
    return c


def _scene_puddle(c, w, h):
    _disc(c, w * 0.3, h * 0.55, 22, k.BLUE, 351)
    _disc(c, w * 0.62, h * 0.4, 16, k.BLUE, 353)


def _scene_kite(c, w, h):
    kite = k.wobble([(w * 0.6, h * 0.15), (w * 0.7, h * 0.3), (w * 0.6, h * 0.48), (w * 0.5, h * 0.3)], 0.5, 355)
    c.fill_polygon(kite, k.RED, 1.0)
    c.stroke(kite, 2.5, k.INK)
    c.stroke([(w * 0.6, h * 0.48), (w * 0.3, h * 0.7)], 1.5, k.INK, 1.0, closed=False)


def _scene_pebble(c, w, h):
    _disc(c, w * 0.4, h * 0.5, 24, k.GREY, 357)


def _scene_rocket(c, w, h):
    trail = [(w * 0.15 + i * w * 0.06, h * 0.7 - (i * i) * h * 0.012) for i in range(10)]
    c.stroke(trail, 3.0, k.ORANGE, 1.0, closed=False)
    _disc(c, trail[-1][0], trail[-1][1], 14, k.RED, 359)


PICTURES = {
    "background": background,
    "blank": lambda: _cover(k.GREY, 361, lambda c: _disc(c, 128, 128, 40, k.PAPER, 363)),
    "cover-puddle": lambda: _cover(k.TEAL, 371, _puddle),
    "cover-kite": lambda: _cover(k.YELLOW, 373, _kite),
    "cover-pebble": lambda: _cover(k.BLUE, 375, _pebble),
    "cover-rocket": lambda: _cover(k.PURPLE, 377, _rocket),
    # Two backs are wider than high, two higher than wide: the carousel sizes each by its shape.
    "back-puddle": lambda: _back(256, 160, k.TEAL, 381, _scene_puddle),
    "back-kite": lambda: _back(160, 256, k.GREEN, 383, _scene_kite),
    "back-pebble": lambda: _back(256, 160, k.GREEN, 385, _scene_pebble),
    "back-rocket": lambda: _back(160, 256, k.PURPLE, 387, _scene_rocket),
}

if __name__ == "__main__":
    sys.exit(k.run(PICTURES, __doc__))
