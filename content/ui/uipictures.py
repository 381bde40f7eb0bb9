#!/usr/bin/env python3
"""Draws the interface pictures of the screen kit as PNG files.

    uipictures.py NAME OUTPUT.png

Names: button_frame, button_frame_pressed, dialog_panel, happycloud, star,
progress_bg, progress_fill, starcount_panel, the block menu's MenuBlock,
MenuBlock2, MenuBlock3, MenuBlockHeader, MenuBlockHeader2, MenuBlockHeader3,
and the level list's one_star, two_stars, three_stars, secret_icon,
camcorder, podium, resetbtn, and chosen (the ring round a control the keys
have chosen)."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inkkit as k  # noqa: E402


def button(pressed):
    c = k.Canvas(256, 64)
    # Pressed: shifted 2 px down, the shadow gone.
    k.card(c, 6, 6 + (2 if pressed else 0), 240, 48, 14, k.BLUE, seed=5, shadow=not pressed,
           pattern=k.grain(6, 0.1))
    return c


def dialog_panel():
    c = k.Canvas(256, 128)
    k.card(c, 6, 6, 240, 112, 16, k.PAPER, seed=9, pattern=k.grain(10, 0.06))
    # A red margin line, as on a page torn from a notebook.
    c.stroke([(30.0, 16.0), (30.5, 110.0)], 1.0, k.RED, 0.45, closed=False)
    return c


def happycloud():
    c = k.Canvas(128, 64)
    outline = k.wobble(k.cloud(64, 33, 50, 20), 0.5, 13, step=5.0)
    c.fill_polygon([(x + 2.0, y + 2.0) for x, y in outline], k.INK, 0.2)
    c.fill_polygon(outline, (255, 255, 255), 1.0, k.grain(14, 0.05))
    c.stroke(outline, 2.0, k.INK)
    return c


def star():
    c = k.Canvas(64, 64)
    outline = k.wobble(k.star(32, 34, 28, 12), 0.4, 17, step=5.0)
    c.fill_polygon(outline, k.YELLOW)
    c.fill_polygon(outline, k.ORANGE, 0.5, k.hatch(5.0, 1.2))
    c.stroke(outline, 2.0, k.INK)
    return c


def progress_bg():
    c = k.Canvas(256, 32)
    k.card(c, 4, 4, 246, 22, 10, k.PAPER, seed=21, pattern=k.grain(22, 0.06))
    return c


def progress_fill():
    c = k.Canvas(256, 32)
    c.fill_polygon([(0.0, 0.0), (256.0, 0.0), (256.0, 32.0), (0.0, 32.0)], k.GREEN, 0.85)
    c.fill_polygon([(0.0, 0.0), (256.0, 0.0), (256.0, 32.0), (0.0, 32.0)], k.INK, 0.25, k.hatch(8.0, 2.0))
    return c


def starcount_panel():
    c = k.Canvas(128, 64)
    k.card(c, 4, 6, 116, 48, 14, k.PAPER, seed=25, pattern=k.grain(26, 0.06))
    outline = k.wobble(k.star(30, 31, 17, 7.5), 0.3, 27, step=4.0)
    c.fill_polygon(outline, k.YELLOW)
    c.stroke(outline, 2.0, k.INK)
    return c


def circle(cx, cy, r, samples=40):
    return [(cx + r * math.cos(2.0 * math.pi * i / samples), cy + r * math.sin(2.0 * math.pi * i / samples))
            for i in range(samples)]


# Block menu: near-white cards that the menu tints; the three variants of a
# kind differ only in the wobble of their ink, so cycling them makes the
# outline boil as if redrawn.
BLOCK_WHITE = (0xfb, 0xfa, 0xf6)


def menu_block(variant):
    c = k.Canvas(256, 64)
    k.card(c, 4, 5, 246, 52, 10, BLOCK_WHITE, seed=40 + variant, pattern=k.grain(41 + variant, 0.05))
    inner = k.wobble(k.rounded_rect(10, 11, 234, 40, 7), 0.5, 50 + variant)
    c.fill_polygon(inner, k.GREY, 0.18, k.hatch(7.0, 1.0, 60.0))
    return c


def menu_block_header(variant):
    c = k.Canvas(256, 64)
    k.card(c, 4, 5, 246, 52, 8, BLOCK_WHITE, seed=70 + variant, ink_width=3.0, pattern=k.grain(71 + variant, 0.05))
    # A ruled line under the caption and a pin at each top corner, where the ropes hang.
    c.stroke([(16.0, 48.0), (128.0, 48.6 - 0.4 * variant), (240.0, 48.2)], 1.5, k.RED, 0.6, closed=False)
    for x in (16.0, 240.0):
        pin = k.wobble(circle(x, 14.0, 5.0), 0.3, 90 + variant, step=3.0)
        c.fill_polygon(pin, k.RED)
        c.stroke(pin, 1.5, k.INK)
    return c


def star_row(count):
    c = k.Canvas(128, 64)
    for i in range(3):
        outline = k.wobble(k.star(22 + 42 * i, 34, 19, 8.5), 0.35, 100 + i, step=4.0)
        if i < count:
            c.fill_polygon(outline, k.YELLOW)
            c.fill_polygon(outline, k.ORANGE, 0.45, k.hatch(4.0, 1.0))
            c.stroke(outline, 2.0, k.INK)
        else:
            c.stroke(outline, 1.5, k.GREY, 0.7)
    return c


def secret_icon():
    c = k.Canvas(64, 64)
    disc = k.wobble(circle(32, 32, 26), 0.5, 110, step=4.0)
    c.fill_polygon(disc, k.PURPLE)
    c.fill_polygon(disc, k.INK, 0.2, k.hatch(5.0, 1.2))
    c.stroke(disc, 2.0, k.INK)
    # A keyhole.
    c.fill_polygon(circle(32, 26, 7), k.PAPER)
    c.fill_polygon([(28.0, 29.0), (36.0, 29.0), (39.0, 46.0), (25.0, 46.0)], k.PAPER)
    return c


def camcorder():
    c = k.Canvas(64, 64)
    body = k.wobble(k.rounded_rect(8, 26, 34, 24, 4), 0.4, 120, step=4.0)
    c.fill_polygon(body, k.BLUE)
    c.fill_polygon(body, k.INK, 0.2, k.hatch(5.0, 1.2))
    c.stroke(body, 2.0, k.INK)
    lens = k.wobble([(42.0, 34.0), (56.0, 27.0), (56.0, 49.0), (42.0, 42.0)], 0.3, 121, step=4.0)
    c.fill_polygon(lens, k.GREY)
    c.stroke(lens, 2.0, k.INK)
    for x, seed in ((16.0, 122), (32.0, 123)):
        reel = k.wobble(circle(x, 16.0, 8.0), 0.3, seed, step=3.0)
        c.fill_polygon(reel, k.PAPER)
        c.stroke(reel, 2.0, k.INK)
        c.fill_polygon(circle(x, 16.0, 2.0), k.INK)
    c.fill_polygon(circle(14.0, 32.0, 2.5), k.RED)
    return c


def podium():
    c = k.Canvas(64, 64)
    steps = ((22, 14, 20, k.YELLOW), (4, 26, 18, k.GREY), (42, 32, 18, k.ORANGE))
    for i, (x, y, w, colour) in enumerate(steps):
        block = k.wobble([(float(x), float(y)), (float(x + w), float(y)), (float(x + w), 56.0), (float(x), 56.0)],
                         0.4, 130 + i, step=4.0)
        c.fill_polygon(block, colour)
        c.fill_polygon(block, k.INK, 0.15, k.hatch(5.0, 1.0))
        c.stroke(block, 2.0, k.INK)
    return c


def resetbtn():
    c = k.Canvas(64, 64)
    disc = k.wobble(circle(32, 32, 27), 0.5, 140, step=4.0)
    c.fill_polygon([(x + 2.5, y + 2.5) for x, y in disc], k.INK, 0.25)
    c.fill_polygon(disc, k.PAPER, 1.0, k.grain(141, 0.06))
    c.stroke(disc, 2.0, k.INK)
    # An arrow pointing back (left).
    arrow = [(14.0, 32.0), (30.0, 18.0), (30.0, 26.0), (48.0, 26.0), (48.0, 38.0), (30.0, 38.0), (30.0, 46.0)]
    arrow = k.wobble(arrow, 0.3, 142, step=4.0)
    c.fill_polygon(arrow, k.TEAL)
    c.stroke(arrow, 2.0, k.INK)
    return c


def chosen():
    """A felt-tip ring, white between two ink edges, tinted by the game round
    a chosen control: its left and right thirds are its round ends, so the
    game stretches only the straight middle third. Inside it is clear: the
    control's own picture shows through."""
    c = k.Canvas(96, 64)
    ring = k.wobble(k.rounded_rect(5, 5, 86, 54, 27, 12), 0.4, 97, 4.0)
    c.stroke(ring, 8.0, k.INK)
    c.stroke(ring, 4.5, (255, 255, 255))
    return c


PICTURES = {
    "chosen": chosen,
    "button_frame": lambda: button(False),
    "button_frame_pressed": lambda: button(True),
    "dialog_panel": dialog_panel,
    "happycloud": happycloud,
    "star": star,
    "progress_bg": progress_bg,
    "progress_fill": progress_fill,
    "starcount_panel": starcount_panel,
    "MenuBlock": lambda: menu_block(0),
    "MenuBlock2": lambda: menu_block(1),
    "MenuBlock3": lambda: menu_block(2),
    "MenuBlockHeader": lambda: menu_block_header(0),
    "MenuBlockHeader2": lambda: menu_block_header(1),
    "MenuBlockHeader3": lambda: menu_block_header(2),
    "one_star": lambda: star_row(1),
    "two_stars": lambda: star_row(2),
    "three_stars": lambda: star_row(3),
    "secret_icon": secret_icon,
    "camcorder": camcorder,
    "podium": podium,
    "resetbtn": resetbtn,
}


if __name__ == "__main__":
    sys.exit(k.run(PICTURES, __doc__))
