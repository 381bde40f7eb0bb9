#!/usr/bin/env python3
"""Draws the replay controller's and the replay list's pictures as PNG files.

    replaypictures.py NAME OUTPUT.png

Names: replay_dial, replay_start, replay_rewind_fast, replay_rewind,
replay_stop, replay_play, replay_play_fast, replay_end, replay_save,
replay_flipbook, recyclebin, camcorder_multi."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inkkit as k  # noqa: E402


def circle(cx, cy, r, samples=48):
    return [(cx + r * math.cos(2 * math.pi * i / samples), cy + r * math.sin(2 * math.pi * i / samples))
            for i in range(samples)]


def disc_button(seed, colour, draw_mark):
    """A round paper cut-out in a wash of colour, shadow down-right, a paper mark on it."""
    c = k.Canvas(128, 128)
    disc = k.wobble(circle(62, 62, 54), 0.6, seed, step=5.0)
    c.fill_polygon([(x + 3.0, y + 4.0) for x, y in disc], k.INK, 0.25)
    c.fill_polygon(disc, colour, 1.0, k.grain(seed, 0.1))
    c.stroke(disc, 3.0, k.INK)
    draw_mark(c, seed)
    return c


def mark(c, points, seed):
    shape = k.wobble(points, 0.3, seed, step=4.0)
    c.fill_polygon(shape, k.PAPER)
    c.stroke(shape, 2.0, k.INK)


def triangle(c, x, direction, seed, half=20.0, length=30.0):
    """A play arrow whose flat side stands at x, pointing right (1) or left (-1)."""
    mark(c, [(x, 62.0 - half), (x + direction * length, 62.0), (x, 62.0 + half)], seed)


def bar(c, x, seed, width=10.0):
    mark(c, k.rounded_rect(x, 42.0, width, 40.0, 2), seed)


def play_marks(direction, arrows):
    def draw(c, seed):
        if arrows == 1:
            triangle(c, 62.0 - direction * 12.0, direction, seed)
        else:
            triangle(c, 62.0 - direction * 26.0, direction, seed, 18.0, 26.0)
            triangle(c, 62.0, direction, seed + 1, 18.0, 26.0)
    return draw


def end_marks(direction):
    # An arrow up against a bar: to that end of the replay.
    def draw(c, seed):
        triangle(c, 62.0 - direction * 18.0, direction, seed, 20.0, 26.0)
        bar(c, 62.0 + direction * 10.0 - (10.0 if direction < 0 else 0.0), seed + 1)
    return draw


def stop_mark(c, seed):
    mark(c, k.rounded_rect(42.0, 42.0, 40.0, 40.0, 4), seed)


def save_mark(c, seed):
    # A reel of film with a strip running off it: the run kept.
    reel = k.wobble(circle(52, 56, 22), 0.4, seed, step=4.0)
    c.fill_polygon(reel, k.PAPER)
    c.stroke(reel, 2.0, k.INK)
    for i in range(5):
        a = 2 * math.pi * i / 5
        c.fill_polygon(circle(52 + 12 * math.cos(a), 56 + 12 * math.sin(a), 4.0), k.INK)
    strip = k.wobble([(60.0, 74.0), (96.0, 74.0), (96.0, 90.0), (56.0, 90.0)], 0.3, seed + 1, step=4.0)
    c.fill_polygon(strip, k.PAPER)
    c.stroke(strip, 2.0, k.INK)
    for x in (66.0, 76.0, 86.0):
        c.fill_polygon(k.rounded_rect(x, 78.0, 5.0, 8.0, 1), k.INK)


def flipbook_mark(c, seed):
    # A small stack of pages, the top one with a car doodle.
    for i, off in enumerate((10.0, 5.0, 0.0)):
        page = k.wobble(k.rounded_rect(36.0 + off, 30.0 + off, 44.0, 56.0, 3), 0.4, seed + i, step=4.0)
        c.fill_polygon(page, k.PAPER)
        c.stroke(page, 2.0, k.INK)
    c.fill_polygon(k.rounded_rect(44.0, 52.0, 26.0, 10.0, 3), k.RED)
    for x in (49.0, 65.0):
        c.fill_polygon(circle(x, 64.0, 4.0), k.INK)


def replay_dial():
    c = k.Canvas(256, 256)
    rim = k.wobble(circle(126, 126, 116, 96), 0.8, 301, step=6.0)
    c.fill_polygon([(x + 4.0, y + 5.0) for x, y in rim], k.INK, 0.25)
    c.fill_polygon(rim, k.PAPER, 1.0, k.grain(301, 0.08))
    c.fill_polygon(rim, k.TEAL, 0.35, k.hatch(9.0, 2.0))
    c.stroke(rim, 3.5, k.INK)
    # Ticks round the rim turn with the dial, so its motion shows.
    for i in range(24):
        a = 2 * math.pi * i / 24
        inner = 92.0 if i % 6 == 0 else 100.0
        c.stroke([(126 + inner * math.cos(a), 126 + inner * math.sin(a)),
                  (126 + 110 * math.cos(a), 126 + 110 * math.sin(a))], 3.0 if i % 6 == 0 else 2.0, k.INK,
                 closed=False)
    hub = k.wobble(circle(126, 126, 40), 0.5, 302, step=4.0)
    c.fill_polygon(hub, k.BLUE, 1.0, k.grain(302, 0.1))
    c.stroke(hub, 3.0, k.INK)
    # The finger grip.
    grip = k.wobble(circle(126, 52, 14), 0.4, 303, step=3.0)
    c.fill_polygon(grip, k.ORANGE)
    c.stroke(grip, 2.5, k.INK)
    return c


def recyclebin():
    c = k.Canvas(64, 64)
    body = k.wobble([(16.0, 20.0), (48.0, 20.0), (44.0, 58.0), (20.0, 58.0)], 0.4, 311, step=4.0)
    c.fill_polygon([(x + 2.0, y + 2.0) for x, y in body], k.INK, 0.25)
    c.fill_polygon(body, k.GREY)
    c.fill_polygon(body, k.INK, 0.2, k.hatch(5.0, 1.2, 90.0))
    c.stroke(body, 2.0, k.INK)
    lid = k.wobble(k.rounded_rect(11.0, 12.0, 42.0, 7.0, 2), 0.3, 312, step=4.0)
    c.fill_polygon(lid, k.RED)
    c.stroke(lid, 2.0, k.INK)
    handle = k.wobble(k.rounded_rect(26.0, 6.0, 12.0, 6.0, 2), 0.2, 313, step=3.0)
    c.stroke(handle, 2.0, k.INK)
    return c


def camcorder_multi():
    # Two cameras, one behind the other: every replay at once.
    c = k.Canvas(64, 64)
    for dx, dy, colour, seed in ((10.0, -8.0, k.TEAL, 320), (0.0, 0.0, k.BLUE, 324)):
        body = k.wobble(k.rounded_rect(6 + dx, 30 + dy, 30, 22, 4), 0.4, seed, step=4.0)
        c.fill_polygon([(x + 2.0, y + 2.0) for x, y in body], k.INK, 0.25)
        c.fill_polygon(body, colour)
        c.fill_polygon(body, k.INK, 0.2, k.hatch(5.0, 1.2))
        c.stroke(body, 2.0, k.INK)
        lens = k.wobble([(36.0 + dx, 37.0 + dy), (48.0 + dx, 31.0 + dy), (48.0 + dx, 51.0 + dy),
                         (36.0 + dx, 45.0 + dy)], 0.3, seed + 1, step=4.0)
        c.fill_polygon(lens, k.GREY)
        c.stroke(lens, 2.0, k.INK)
    c.fill_polygon(circle(12.0, 36.0, 2.5), k.RED)
    return c


PICTURES = {
    "replay_dial": replay_dial,
    "replay_start": lambda: disc_button(331, k.BLUE, end_marks(-1)),
    "replay_rewind_fast": lambda: disc_button(333, k.BLUE, play_marks(-1, 2)),
    "replay_rewind": lambda: disc_button(335, k.BLUE, play_marks(-1, 1)),
    "replay_stop": lambda: disc_button(337, k.RED, stop_mark),
    "replay_play": lambda: disc_button(339, k.GREEN, play_marks(1, 1)),
    "replay_play_fast": lambda: disc_button(341, k.GREEN, play_marks(1, 2)),
    "replay_end": lambda: disc_button(343, k.GREEN, end_marks(1)),
    "replay_save": lambda: disc_button(345, k.ORANGE, save_mark),
    "replay_flipbook": lambda: disc_button(347, k.PURPLE, flipbook_mark),
    "recyclebin": recyclebin,
    "camcorder_multi": camcorder_multi,
}


if __name__ == "__main__":
    sys.exit(k.run(PICTURES, __doc__))
