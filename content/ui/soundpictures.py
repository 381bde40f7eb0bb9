#!/usr/bin/env python3
"""Draws the pictures of My Sounds and the sound recorder as PNG files, with
the shared ink kit: the play and record buttons of a row and the recorder's
trim handle.

    soundpictures.py NAME OUTPUT.png

Names: mysounds_play, mysounds_reconly, soundtrimhandle."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inkkit as k  # noqa: E402


def _round_button(c, fill, seed):
    button = k.wobble([(32 + 27 * math.cos(2 * math.pi * i / 40), 32 + 27 * math.sin(2 * math.pi * i / 40))
                       for i in range(40)], 0.5, seed, step=4.0)
    c.fill_polygon([(x + 2.5, y + 2.5) for x, y in button], k.INK, 0.25)
    c.fill_polygon(button, fill, 1.0, k.grain(seed + 1, 0.1))
    c.stroke(button, 2.0, k.INK)


def mysounds_play():
    """A green paper button with a paper play triangle."""
    c = k.Canvas(64, 64)
    _round_button(c, k.GREEN, 431)
    triangle = k.wobble([(25.0, 18.0), (46.0, 32.0), (25.0, 46.0)], 0.3, 433, step=4.0)
    c.fill_polygon(triangle, k.PAPER, 1.0, k.grain(434, 0.05))
    c.stroke(triangle, 2.0, k.INK)
    return c


def mysounds_reconly():
    """A red paper button with a small paper microphone on it."""
    c = k.Canvas(64, 64)
    _round_button(c, k.RED, 441)
    head = k.wobble(k.rounded_rect(25.5, 14.0, 13.0, 22.0, 6.5), 0.25, 443, step=3.0)
    c.fill_polygon(head, k.PAPER, 1.0, k.grain(444, 0.05))
    c.stroke(head, 1.8, k.INK)
    cradle = [(32 + 11 * math.cos(math.radians(a)), 28 + 11 * math.sin(math.radians(a))) for a in range(0, 181, 15)]
    c.stroke(k.wobble(cradle, 0.2, 445, step=3.0), 2.0, k.INK, closed=False)
    c.stroke([(32.0, 39.0), (32.0, 46.0)], 2.0, k.INK, closed=False)
    c.stroke([(25.0, 47.0), (39.0, 47.0)], 2.0, k.INK, closed=False)
    return c


def soundtrimhandle():
    """A yellow paper tab with grip lines whose point marks the cut below it."""
    c = k.Canvas(64, 64)
    tab = k.wobble([(14.0, 6.0), (50.0, 6.0), (50.0, 40.0), (32.0, 58.0), (14.0, 40.0)], 0.4, 451, step=4.0)
    c.fill_polygon([(x + 2.5, y + 2.5) for x, y in tab], k.INK, 0.25)
    c.fill_polygon(tab, k.YELLOW, 1.0, k.grain(452, 0.1))
    c.stroke(tab, 2.0, k.INK)
    for x in (25.0, 32.0, 39.0):
        c.stroke([(x, 14.0), (x + 0.3, 34.0)], 1.6, k.INK, 0.8, closed=False)
    return c


PICTURES = {"mysounds_play": mysounds_play, "mysounds_reconly": mysounds_reconly,
            "soundtrimhandle": soundtrimhandle}

if __name__ == "__main__":
    sys.exit(k.run(PICTURES, __doc__))
