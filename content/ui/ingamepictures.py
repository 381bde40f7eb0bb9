#!/usr/bin/env python3
"""Draws the pictures the game screen shows inside a level as PNG files.

    ingamepictures.py NAME OUTPUT.png

Names: trigger_portal, trigger_rope, goal, goal_secret, stick_ingame,
balloon_ingame, happy_star, one_star, two_stars, three_stars, tilt_meter_bg,
tilt_meter_fg, tilt-prompt, pause, pause_pressed, transform,
transform_pressed, keycap."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inkkit as k  # noqa: E402


def circle(cx, cy, r, samples=48):
    return [(cx + r * math.cos(2 * math.pi * i / samples), cy + r * math.sin(2 * math.pi * i / samples))
            for i in range(samples)]


def trigger_portal():
    c = k.Canvas(64, 64)
    ring = k.wobble(circle(32, 32, 26), 0.5, 31, step=4.0)
    c.fill_polygon(ring, k.PURPLE, 0.9, k.grain(31, 0.08))
    c.fill_polygon(circle(32, 32, 14), k.YELLOW)
    c.stroke(ring, 2.5, k.INK)
    c.stroke(circle(32, 32, 14), 2.0, k.INK)
    return c


def trigger_rope():
    # Two halves of the strip (the rope blinks between them): dim and bright.
    c = k.Canvas(64, 32)
    c.fill_polygon([(0.0, 0.0), (64.0, 0.0), (64.0, 16.0), (0.0, 16.0)], k.GREY, 1.0, k.hatch(6.0, 2.0))
    c.fill_polygon([(0.0, 16.0), (64.0, 16.0), (64.0, 32.0), (0.0, 32.0)], k.YELLOW, 1.0, k.hatch(6.0, 2.0))
    c.fill_polygon([(0.0, 16.0), (64.0, 16.0), (64.0, 32.0), (0.0, 32.0)], k.ORANGE, 0.5, k.hatch(6.0, 2.0, 135.0))
    return c


def flag(colour, seed):
    c = k.Canvas(128, 128)
    pole = k.wobble(k.rounded_rect(26, 10, 8, 110, 3), 0.3, seed)
    c.fill_polygon(pole, k.GREY)
    c.stroke(pole, 2.0, k.INK)
    cloth = k.wobble([(34.0, 14.0), (112.0, 30.0), (34.0, 62.0)], 0.8, seed + 1, step=5.0)
    c.fill_polygon([(x + 3.0, y + 3.0) for x, y in cloth], k.INK, 0.25)
    c.fill_polygon(cloth, colour, 1.0, k.grain(seed, 0.08))
    c.stroke(cloth, 2.5, k.INK)
    return c


def pickup(colour, seed, draw_icon):
    c = k.Canvas(128, 128)
    disc = k.wobble(circle(64, 64, 54), 0.6, seed, step=5.0)
    c.fill_polygon([(x + 3.0, y + 3.0) for x, y in disc], k.INK, 0.25)
    c.fill_polygon(disc, k.PAPER, 1.0, k.grain(seed, 0.06))
    c.stroke(disc, 3.0, k.INK)
    draw_icon(c, colour, seed)
    return c


def balloon_icon(c, colour, seed):
    body = k.wobble([(64 + 26 * math.cos(a), 54 + 32 * math.sin(a))
                     for a in [2 * math.pi * i / 40 for i in range(40)]], 0.5, seed + 3, step=4.0)
    c.fill_polygon(body, colour, 1.0, k.hatch(7.0, 1.5))
    c.stroke(body, 2.5, k.INK)
    c.stroke([(64.0, 86.0), (60.0, 98.0), (68.0, 108.0)], 2.0, k.INK, closed=False)


def sticky_icon(c, colour, seed):
    tyre = k.wobble(circle(64, 64, 30), 0.5, seed + 5, step=4.0)
    c.fill_polygon(tyre, k.INK, 0.9)
    c.fill_polygon(circle(64, 64, 14), colour)
    for i in range(8):
        a = 2 * math.pi * i / 8
        c.fill_polygon(circle(64 + 34 * math.cos(a), 64 + 34 * math.sin(a), 6, 16), colour)


def star_picture(size=64, seed=41):
    c = k.Canvas(size, size)
    s = size / 64.0
    outline = k.wobble(k.star(32 * s, 34 * s, 28 * s, 12 * s), 0.4, seed, step=5.0)
    c.fill_polygon(outline, k.YELLOW)
    c.fill_polygon(outline, k.ORANGE, 0.5, k.hatch(5.0, 1.2))
    c.stroke(outline, 2.0, k.INK)
    return c


def stars(count):
    c = k.Canvas(128, 64)
    for i in range(3):
        cx = 22 + 42 * i
        outline = k.wobble(k.star(cx, 33, 19, 8), 0.3, 50 + i, step=4.0)
        if i < count:
            c.fill_polygon(outline, k.YELLOW)
            c.fill_polygon(outline, k.ORANGE, 0.45, k.hatch(4.0, 1.0))
        else:
            c.fill_polygon(outline, k.PAPER, 0.7)
        c.stroke(outline, 2.0, k.INK)
    return c


def tilt_meter_bg():
    c = k.Canvas(128, 128)
    disc = k.wobble(circle(64, 64, 58), 0.5, 61, step=5.0)
    c.fill_polygon(disc, k.PAPER, 0.9, k.grain(61, 0.06))
    c.stroke(disc, 2.5, k.INK)
    # The level mark: a bar across the middle with a notch on top.
    c.fill_polygon([(14.0, 60.0), (114.0, 60.0), (114.0, 68.0), (14.0, 68.0)], k.TEAL)
    c.fill_polygon([(56.0, 20.0), (72.0, 20.0), (64.0, 38.0)], k.RED)
    return c


def tilt_meter_fg():
    c = k.Canvas(128, 128)
    c.stroke(circle(64, 64, 58), 3.0, k.INK)
    c.fill_polygon(circle(64, 64, 6), k.INK)
    return c


def tilt_prompt():
    """The car on its roof and what rolls it back: the Left and Right keys
    either side, the controller's stick pushed sideways below, and a curved
    arrow over the car, on a paper card that reads on the notification's
    dark bar. 3 : 2, as the notification draws it."""
    c = k.Canvas(192, 128)
    k.card(c, 2, 2, 185, 121, 12, k.PAPER, 90, pattern=k.grain(90, 0.06))
    # The ground and the car lying on it, wheels up.
    ground = [(48.0, 86.0), (144.0, 86.0), (144.0, 96.0), (48.0, 96.0)]
    c.fill_polygon(ground, k.GREEN, 1.0, k.hatch(5.0, 1.2))
    c.stroke([(48.0, 86.0), (144.0, 86.0)], 2.0, k.INK, closed=False)
    car = k.wobble(k.rounded_rect(70, 62, 52, 22, 8), 0.4, 72, step=3.0)
    c.fill_polygon(car, k.RED, 1.0, k.grain(73, 0.08))
    c.stroke(car, 2.0, k.INK)
    c.fill_polygon(k.rounded_rect(100, 70, 14, 8, 3), (0xcf, 0xe3, 0xf2))
    c.stroke(k.rounded_rect(100, 70, 14, 8, 3), 1.2, k.INK)
    for wx in (82.0, 110.0):
        c.fill_polygon(circle(wx, 58.0, 7.0, 20), k.INK)
        c.fill_polygon(circle(wx, 58.0, 2.6, 12), k.PAPER)
    # Roll it back over: an arc over the car, its head coming down on the right.
    arc = [(96.0 + 34.0 * math.cos(a), 62.0 - 26.0 * math.sin(a))
           for a in [math.radians(t) for t in range(160, 25, -5)]]
    c.stroke(arc, 3.0, k.INK, closed=False)
    tip = arc[-1]
    c.fill_polygon([(tip[0] + 4.0, tip[1] + 9.0), (tip[0] - 7.0, tip[1] - 1.0), (tip[0] + 7.0, tip[1] - 5.0)], k.INK)
    # Left and Right, either side.
    k.arrow_key(c, 9, 40, 38, 34, (-1.0, 0.0), 91)
    k.arrow_key(c, 143, 40, 38, 34, (1.0, 0.0), 92)
    # The stick, pushed to the right, below.
    base = k.wobble(circle(96.0, 110.0, 11.0, 32), 0.3, 93, step=3.0)
    c.fill_polygon(base, k.GREY)
    c.stroke(base, 2.0, k.INK)
    c.fill_polygon(circle(102.0, 108.0, 6.5, 24), k.INK)
    c.fill_polygon(circle(100.5, 106.5, 2.2, 12), k.GREY)
    for side in (-1.0, 1.0):
        c.stroke([(96.0 + side * 16.0, 110.0), (96.0 + side * 24.0, 110.0)], 2.0, k.INK, closed=False)
        c.fill_polygon([(96.0 + side * 28.0, 110.0), (96.0 + side * 23.0, 106.0), (96.0 + side * 23.0, 114.0)], k.INK)
    return c


def round_button(seed, pressed, draw_mark):
    c = k.Canvas(128, 128)
    shift = 3.0 if pressed else 0.0
    disc = k.wobble(circle(64, 64 + shift, 54), 0.6, seed, step=5.0)
    if not pressed:
        c.fill_polygon([(x + 3.0, y + 4.0) for x, y in disc], k.INK, 0.25)
    c.fill_polygon(disc, k.BLUE, 1.0, k.grain(seed, 0.1))
    c.stroke(disc, 3.0, k.INK)
    draw_mark(c, shift)
    return c


def pause_mark(c, shift):
    for x in (44.0, 72.0):
        bar = k.wobble(k.rounded_rect(x, 38 + shift, 12, 52, 3), 0.3, int(x))
        c.fill_polygon(bar, k.PAPER)
        c.stroke(bar, 2.0, k.INK)


def transform_mark(c, shift):
    # Two arrows chasing each other round: the car changes shape.
    for turn in (0.0, math.pi):
        arc = [(64 + 30 * math.cos(turn + a / 10.0), 64 + shift + 30 * math.sin(turn + a / 10.0)) for a in range(0, 23)]
        c.stroke(arc, 7.0, k.PAPER, closed=False)
        end = turn + 2.3
        tip = (64 + 30 * math.cos(end), 64 + shift + 30 * math.sin(end))
        d = (-math.sin(end), math.cos(end))
        n = (math.cos(end), math.sin(end))
        head = [(tip[0] + 9 * n[0], tip[1] + 9 * n[1]), (tip[0] - 9 * n[0], tip[1] - 9 * n[1]),
                (tip[0] + 13 * d[0], tip[1] + 13 * d[1])]
        c.fill_polygon(head, k.PAPER)


def keycap():
    """A key of the keyboard, as the buttons name theirs: a paper top over the
    key's grey front, in an ink outline. The game draws its left and right
    thirds as they are and stretches the middle third along a long name, so
    the middle keeps to straight, even lines."""
    c = k.Canvas(96, 64)
    body = k.rounded_rect(5, 4, 84, 54, 13)
    c.fill_polygon([(x + 2.0, y + 3.0) for x, y in body], k.INK, 0.25)
    c.fill_polygon(body, k.GREY)
    top = k.rounded_rect(11, 8, 72, 38, 10)
    c.fill_polygon(top, k.PAPER, 1.0, k.grain(95, 0.05))
    c.stroke(top, 1.5, k.INK, 0.55)
    c.stroke(body, 3.0, k.INK)
    return c


PICTURES = {
    "keycap": keycap,
    "pause": lambda: round_button(81, False, pause_mark),
    "pause_pressed": lambda: round_button(81, True, pause_mark),
    "transform": lambda: round_button(83, False, transform_mark),
    "transform_pressed": lambda: round_button(83, True, transform_mark),
    "trigger_portal": trigger_portal,
    "trigger_rope": trigger_rope,
    "goal": lambda: flag(k.GREEN, 11),
    "goal_secret": lambda: flag(k.PURPLE, 13),
    "stick_ingame": lambda: pickup(k.ORANGE, 21, sticky_icon),
    "balloon_ingame": lambda: pickup(k.RED, 23, balloon_icon),
    "happy_star": lambda: star_picture(64, 41),
    "one_star": lambda: stars(1),
    "two_stars": lambda: stars(2),
    "three_stars": lambda: stars(3),
    "tilt_meter_bg": tilt_meter_bg,
    "tilt_meter_fg": tilt_meter_fg,
    "tilt-prompt": tilt_prompt,
}


if __name__ == "__main__":
    sys.exit(k.run(PICTURES, __doc__))
