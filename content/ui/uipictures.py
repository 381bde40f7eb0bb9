#!/usr/bin/env python3
"""Draws the interface pictures of the screen kit as PNG files.

    uipictures.py NAME OUTPUT.png

Names: button_frame, button_frame_pressed, dialog_panel, happycloud, star,
progress_bg, progress_fill, starcount_panel."""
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


PICTURES = {
    "button_frame": lambda: button(False),
    "button_frame_pressed": lambda: button(True),
    "dialog_panel": dialog_panel,
    "happycloud": happycloud,
    "star": star,
    "progress_bg": progress_bg,
    "progress_fill": progress_fill,
    "starcount_panel": starcount_panel,
}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in PICTURES:
        sys.stderr.write(__doc__)
        return 2
    PICTURES[sys.argv[1]]().write(sys.argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main())
