#!/usr/bin/env python3
"""Draws the main menu's pictures as PNG files with the shared ink kit.

    mainmenupictures.py NAME OUTPUT

Names: story-01, story-02, story-03 (with a clear window on its right where
the strip scrolls and the car drives), story-03-paper (the strip: hills that
tile sideways), story-03-car, LOGO, LOGO_horiz (the showroom's logo), intro-01,
intro-01-desktop (its keys, where no touch screen is), intro-02, cars (the pictures
standing behind the first menu columns), finger (the drag hint: a pointing hand, tip
at the top), f_logo (the social page's mark), menu_rope (the menu blocks' ropes).

The menu shows every picture upright as stored."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inkkit as k  # noqa: E402

SKIN = (0xf0, 0xc8, 0xa0)
SKY = (0xd8, 0xec, 0xf7)


def ellipse(cx, cy, rx, ry, samples=40):
    return [(cx + rx * math.cos(2.0 * math.pi * i / samples), cy + ry * math.sin(2.0 * math.pi * i / samples))
            for i in range(samples)]


def page(w, h, seed, bottom=0.0):
    """A sheet of notebook paper with a torn-card outline; bottom pixels of
    the picture are left clear for the caption the menu writes there."""
    c = k.Canvas(w, h)
    k.card(c, 6.0, 6.0, w - 14.0, h - 14.0 - bottom, 10.0, k.PAPER, seed, pattern=k.grain(seed, 0.05))
    for y in range(30, int(h - 12 - bottom), 20):
        c.stroke([(12.0, y + 0.5), (w - 14.0, y + 0.5)], 1.0, k.BLUE, 0.15, closed=False)
    return c


def jelly_car(c, x, y, s, seed, colour=k.RED):
    """The squashy car, window towards the right; (x, y) its top left, s its scale."""
    body = k.wobble(k.rounded_rect(x, y, 92 * s, 40 * s, 16 * s), 0.8 * s, seed, step=5.0)
    c.fill_polygon([(px + 3.0, py + 3.0) for px, py in body], k.INK, 0.25)
    c.fill_polygon(body, colour)
    c.fill_polygon(body, k.INK, 0.18, k.hatch(6.0, 1.2))
    c.stroke(body, 2.5, k.INK)
    window = k.wobble(k.rounded_rect(x + 54 * s, y + 7 * s, 28 * s, 16 * s, 6 * s), 0.4, seed + 1, step=4.0)
    c.fill_polygon(window, SKY)
    c.stroke(window, 2.0, k.INK)
    c.fill_polygon(ellipse(x + 73 * s, y + 13 * s, 2.0 * s, 2.0 * s, 10), k.INK)
    c.stroke([(x + 64.0 * s, y + 16.0 * s), (x + 68.0 * s, y + 19.0 * s), (x + 73.0 * s, y + 18.0 * s)],
             1.5, k.INK, closed=False)
    for wx in (20, 72):
        tyre = k.wobble(ellipse(x + wx * s, y + 42 * s, 13 * s, 13 * s), 0.4, seed + wx, step=4.0)
        c.fill_polygon(tyre, k.INK)
        hub = ellipse(x + wx * s, y + 42 * s, 6 * s, 6 * s, 20)
        c.fill_polygon(hub, k.PAPER)
        c.stroke(hub, 1.5, k.INK)


def hills(c, x0, x1, base, height, period, phase, colour, seed, alpha=0.8, depth=40.0):
    pts = [(x0, base + depth)]
    steps = 48
    for i in range(steps + 1):
        x = x0 + (x1 - x0) * i / steps
        pts.append((x, base - height * (0.5 + 0.5 * math.sin(2.0 * math.pi * (x - x0) / period + phase))))
    pts.append((x1, base + depth))
    c.fill_polygon(pts, colour, alpha, k.hatch(7.0, 1.2))
    c.stroke(pts[1:-1], 2.0, k.INK, closed=False)


def story_01():
    """A little jelly car wobbling on a table, a spoon beside it."""
    c = page(256, 256, 101, bottom=30.0)
    table = [(24.0, 190.0), (232.0, 190.0), (232.0, 204.0), (24.0, 204.0)]
    c.fill_polygon(table, k.ORANGE, 0.7, k.hatch(6.0, 1.5))
    c.stroke(table, 2.0, k.INK)
    jelly_car(c, 70.0, 118.0, 1.2, 11)
    for n, (x, y) in enumerate([(56.0, 120.0), (190.0, 112.0), (60.0, 150.0), (196.0, 144.0)]):
        c.stroke([(x, y), (x + (6.0 if n % 2 else -6.0), y - 4.0)], 2.0, k.INK, 0.7, closed=False)
    spoon = ellipse(206.0, 176.0, 12.0, 6.0)
    c.fill_polygon(spoon, k.GREY)
    c.stroke(spoon, 1.5, k.INK)
    c.stroke([(194.0, 178.0), (150.0, 186.0)], 3.0, k.INK, closed=False)
    return c


def story_02():
    """The car asleep, dreaming of hills in a cloud."""
    c = page(256, 256, 102, bottom=30.0)
    jelly_car(c, 28.0, 168.0, 0.9, 12)
    for n, r in enumerate((5.0, 8.0)):
        bubble = ellipse(122.0 + 14 * n, 150.0 - 18 * n, r, r, 20)
        c.fill_polygon(bubble, k.PAPER)
        c.stroke(bubble, 1.5, k.INK)
    dream = k.cloud(160.0, 82.0, 82.0, 52.0)
    c.fill_polygon([(x + 3.0, y + 3.0) for x, y in dream], k.INK, 0.2)
    c.fill_polygon(dream, k.PAPER)
    c.stroke(dream, 2.0, k.INK)
    hills(c, 104.0, 216.0, 104.0, 30.0, 56.0, 0.5, k.GREEN, 7, depth=14.0)
    c.fill_polygon(k.star(196.0, 54.0, 9.0, 4.0), k.YELLOW)
    c.stroke(k.star(196.0, 54.0, 9.0, 4.0), 1.5, k.INK)
    for n in range(3):
        x = 112.0 + 10 * n
        c.stroke([(x, 160.0 - 10 * n), (x + 7, 160.0 - 10 * n), (x, 167.0 - 10 * n), (x + 7, 167.0 - 10 * n)],
                 1.5, k.INK, 0.8, closed=False)
    return c


# The window of story-03 where the strip shows: its centre and size in
# pixels of the 256 x 256 picture (the menu puts the strip there).
WINDOW = (176.0, 127.0, 75.0, 144.0)


def story_03():
    """The car setting off: a road sign and a clear window on the right."""
    c = page(256, 256, 103, bottom=30.0)
    cx, cy, ww, wh = WINDOW
    x0, y0 = cx - ww / 2, cy - wh / 2
    # Cut the window out of the page: the strip behind it shows through.
    for y in range(int(y0), int(y0 + wh)):
        for x in range(int(x0), int(x0 + ww)):
            c.px[y * c.w + x] = [0.0, 0.0, 0.0, 0.0]
    frame = [(x0, y0), (x0 + ww, y0), (x0 + ww, y0 + wh), (x0, y0 + wh)]
    c.stroke(k.wobble(frame, 0.6, 31), 3.0, k.INK)
    sign = k.wobble(k.rounded_rect(40.0, 70.0, 70.0, 34.0, 6.0), 0.5, 32)
    c.fill_polygon(sign, k.YELLOW)
    c.stroke(sign, 2.0, k.INK)
    c.stroke([(56.0, 87.0), (92.0, 87.0), (84.0, 79.0)], 3.0, k.INK, closed=False)
    c.stroke([(92.0, 87.0), (84.0, 95.0)], 3.0, k.INK, closed=False)
    c.stroke([(75.0, 104.0), (75.0, 200.0)], 4.0, k.INK, closed=False)
    grass = [(24.0, 200.0), (130.0, 200.0), (130.0, 212.0), (24.0, 212.0)]
    c.fill_polygon(grass, k.GREEN, 0.7, k.hatch(5.0, 1.2))
    c.stroke(grass, 1.5, k.INK)
    return c


def story_03_paper():
    """Sky, a cloud and rolling hills over the road the car drives on; it
    repeats every 64 pixels sideways."""
    c = k.Canvas(64, 128)
    c.fill_polygon([(0.0, 0.0), (64.0, 0.0), (64.0, 128.0), (0.0, 128.0)], SKY, 1.0, k.grain(41, 0.04))
    cloud = k.cloud(24.0, 24.0, 14.0, 7.0)
    c.fill_polygon(cloud, k.PAPER)
    c.stroke(cloud, 1.2, k.INK, 0.8)
    hills(c, -2.0, 66.0, 80.0, 14.0, 68.0 / 1.0625, 0.0, k.GREEN, 42, depth=10.0)
    road = [(0.0, 88.0), (64.0, 88.0), (64.0, 104.0), (0.0, 104.0)]
    c.fill_polygon(road, k.GREY, 0.8, k.hatch(6.0, 1.0))
    for y in (88.5, 103.5):
        c.stroke([(0.0, y), (64.0, y)], 2.0, k.INK, closed=False)
    for x in (8.0, 40.0):
        c.stroke([(x, 96.0), (x + 16.0, 96.0)], 2.0, k.PAPER, closed=False)
    grass = [(0.0, 104.0), (64.0, 104.0), (64.0, 128.0), (0.0, 128.0)]
    c.fill_polygon(grass, k.GREEN, 0.7, k.hatch(5.0, 1.2))
    return c


def story_03_car():
    c = k.Canvas(128, 64)
    jelly_car(c, 12.0, 4.0, 1.1, 13)
    return c


def _name(c, x0, top, w, h, step, seed, three, radius, three_seed):
    """PLONKO in letter blobs of the palette, each w by h, step apart from x0,
    and the red disc of the 3 around three = (x, y)."""
    colours = [k.RED, k.ORANGE, k.GREEN, k.TEAL, k.BLUE, k.PURPLE]
    for n, ch in enumerate("PLONKO"):
        x = x0 + step * n
        blob = k.wobble(k.rounded_rect(x, top, w, h, 8.0), 0.8, seed + n, step=4.0)
        c.fill_polygon(blob, colours[n])
        c.stroke(blob, 2.0, k.INK)
        _glyph(c, ch, x + w / 2.0, top + h / 2.0)
    disc = k.wobble(ellipse(three[0], three[1], radius, radius), 0.6, three_seed)
    c.fill_polygon(disc, k.RED)
    c.stroke(disc, 2.5, k.INK)
    _glyph(c, "3", three[0], three[1])


def logo():
    """The game's name on a card, the car rolling under it."""
    c = k.Canvas(256, 256)
    k.card(c, 16.0, 40.0, 224.0, 120.0, 18.0, k.YELLOW, 51, pattern=k.hatch(8.0, 1.5))
    _name(c, 34.0, 62.0, 26.0, 40.0, 30.0, 60, (128.0, 132.0), 20.0, 70)
    jelly_car(c, 80.0, 176.0, 1.0, 14)
    return c


def logo_horiz():
    """The game's name in one row on a long card, the car beside it: the
    showroom's logo."""
    c = k.Canvas(512, 128)
    k.card(c, 8.0, 14.0, 496.0, 100.0, 18.0, k.YELLOW, 52, pattern=k.hatch(8.0, 1.5))
    _name(c, 26.0, 38.0, 28.0, 44.0, 34.0, 62, (256.0, 60.0), 22.0, 71)
    jelly_car(c, 318.0, 34.0, 1.55, 15)
    return c


GLYPHS = {
    "P": [[(-6, 12), (-6, -12), (4, -12), (7, -8), (7, -2), (4, 1), (-6, 1)]],
    "L": [[(-6, -12), (-6, 12), (7, 12)]],
    "O": [[(7 * math.cos(2 * math.pi * i / 16), 12 * math.sin(2 * math.pi * i / 16)) for i in range(17)]],
    "N": [[(-6, 12), (-6, -12), (6, 12), (6, -12)]],
    "K": [[(-6, -12), (-6, 12)], [(6, -12), (-5, 2)], [(-1, -2), (7, 12)]],
    "3": [[(-7, -8), (-2, -12), (5, -11), (7, -5), (0, -1), (7, 4), (5, 11), (-2, 12), (-7, 8)]],
}


def _glyph(c, ch, cx, cy):
    for stroke in GLYPHS[ch]:
        c.stroke([(cx + x, cy + y) for x, y in stroke], 4.0, k.INK, closed=False)


def intro_01():
    """A tilted phone and a thumb on the right: tilt or touch to roll."""
    c = page(256, 128, 104)
    phone = k.wobble([(60.0, 40.0), (150.0, 30.0), (156.0, 86.0), (66.0, 96.0)], 0.6, 81)
    c.fill_polygon(phone, k.INK, 0.85)
    screen = k.wobble([(70.0, 46.0), (142.0, 38.0), (146.0, 80.0), (74.0, 88.0)], 0.4, 82)
    c.fill_polygon(screen, SKY)
    jelly_car(c, 92.0, 50.0, 0.35, 15)
    for n in range(3):
        r = 10.0 + 8.0 * n
        arc = [(40.0 + r * math.cos(a / 10.0), 70.0 + r * math.sin(a / 10.0)) for a in range(-14, 15)]
        c.stroke(arc, 2.0, k.RED, 0.8, closed=False)
    thumb = k.wobble(k.rounded_rect(184.0, 46.0, 26.0, 58.0, 12.0), 0.5, 83, step=4.0)
    c.fill_polygon(thumb, SKIN)
    c.stroke(thumb, 2.0, k.INK)
    return c


def intro_01_desktop():
    """intro-01 where no touch screen is: the arrow keys (Up to roll, Left
    and Right to tilt) and the car rolling beside them."""
    c = page(256, 128, 104)
    k.arrow_key(c, 48, 24, 40, 36, (0.0, -1.0), 85)
    for n, direction in enumerate([(-1.0, 0.0), (0.0, 1.0), (1.0, 0.0)]):
        k.arrow_key(c, 6 + 42 * n, 64, 40, 36, direction, 86 + n)
    jelly_car(c, 158.0, 42.0, 0.8, 15)
    for n in range(3):
        y = 52.0 + 10.0 * n
        c.stroke([(146.0 - 5.0 * n, y), (154.0, y)], 2.0, k.INK, 0.6, closed=False)
    return c


def intro_02():
    """A tap on the car turns it from round to tall."""
    c = page(256, 128, 105)
    jelly_car(c, 30.0, 50.0, 0.75, 16)
    c.stroke([(116.0, 70.0), (146.0, 70.0)], 3.0, k.INK, closed=False)
    c.stroke([(138.0, 62.0), (146.0, 70.0), (138.0, 78.0)], 3.0, k.INK, closed=False)
    tall = k.wobble(k.rounded_rect(170.0, 30.0, 44.0, 64.0, 12.0), 0.8, 84)
    c.fill_polygon(tall, k.RED)
    c.fill_polygon(tall, k.INK, 0.18, k.hatch(6.0, 1.2))
    c.stroke(tall, 2.5, k.INK)
    for wx in (180.0, 204.0):
        tyre = ellipse(wx, 96.0, 9.0, 9.0)
        c.fill_polygon(tyre, k.INK)
        c.fill_polygon(ellipse(wx, 96.0, 4.0, 4.0, 16), k.PAPER)
    for r in (6.0, 11.0):
        c.stroke(ellipse(62.0, 40.0, r, r), 1.5, k.ORANGE)
    return c


def cars():
    """Three cars in the garage's colours."""
    c = page(256, 256, 106, bottom=30.0)
    for n, (colour, y) in enumerate([(k.RED, 26.0), (k.TEAL, 88.0), (k.PURPLE, 150.0)]):
        jelly_car(c, 60.0 + 24.0 * (n % 2), y, 1.1, 20 + n, colour)
    return c


def finger():
    """A pointing hand, tip at the top: a right hand seen from its back, the
    index finger raised beside the thumb and the other three folded, all in
    the upper half; the lower half stays clear. The menu draws the picture
    three quarters of the screen high from the tip down, so a whole arm would
    lie over the captions under the story pictures; the hand alone ends above
    them."""
    c = k.Canvas(64, 128)
    fist = k.wobble(k.rounded_rect(11.0, 31.0, 42.0, 31.0, 11.0), 0.5, 91, step=5.0)
    digit = k.wobble(k.rounded_rect(14.0, 4.0, 15.0, 40.0, 7.0), 0.4, 92, step=4.0)
    knuckles = [k.wobble(k.rounded_rect(x, 26.0, 10.0, 16.0, 5.0), 0.3, 95 + n, step=3.0)
                for n, x in enumerate((28.0, 36.0, 44.0))]
    for outline in [fist, digit] + knuckles:
        c.fill_polygon([(x + 2.0, y + 2.0) for x, y in outline], k.INK, 0.2)
    c.fill_polygon(fist, SKIN, 1.0, k.grain(91, 0.05))
    c.stroke(fist, 2.0, k.INK)
    # The folded fingers, back to front, then the raised one over them.
    for n, outline in reversed(list(enumerate(knuckles))):
        c.fill_polygon(outline, SKIN, 1.0, k.grain(95 + n, 0.05))
        c.stroke(outline, 1.6, k.INK)
    thumb = k.wobble(k.rounded_rect(8.0, 44.0, 22.0, 11.0, 5.5), 0.3, 94, step=3.0)
    c.fill_polygon(thumb, SKIN, 1.0, k.grain(94, 0.05))
    c.stroke(thumb, 1.6, k.INK)
    c.fill_polygon(digit, SKIN, 1.0, k.grain(92, 0.05))
    c.stroke(digit, 2.0, k.INK)
    nail = k.wobble(k.rounded_rect(17.0, 7.0, 9.0, 9.0, 3.5), 0.3, 93, step=3.0)
    c.fill_polygon(nail, k.PAPER)
    c.stroke(nail, 1.2, k.INK)
    return c


def menu_rope():
    """The blocks' ropes: a twisted cord with inked edges, repeating every 64
    pixels along its length, in the four bands the rope drawing picks from."""
    c = k.Canvas(64, 64)
    cord = (0xd9, 0xa8, 0x62)
    for band in range(4):
        top = 16.0 * band + 2.0
        bottom = top + 12.0
        c.fill_polygon([(0.0, top), (64.0, top), (64.0, bottom), (0.0, bottom)], cord, 1.0, k.grain(95 + band, 0.06))
        # Strands twist across the cord; one each 8 pixels keeps the seam whole.
        for x in range(-16, 72, 8):
            c.stroke([(float(x), bottom), (x + 8.0, top)], 1.4, k.INK, 0.55, closed=False)
        for y in (top, bottom):
            c.stroke([(-2.0, y), (66.0, y)], 1.6, k.INK, closed=False)
    return c


def f_logo():
    """The social page's mark: a blue card with a bold ink f."""
    c = k.Canvas(64, 64)
    k.card(c, 6.0, 6.0, 50.0, 50.0, 9.0, k.BLUE, 94)
    c.stroke([(38.0, 18.0), (32.0, 17.0), (29.0, 22.0), (29.0, 52.0)], 5.0, k.PAPER, closed=False)
    c.stroke([(22.0, 31.0), (38.0, 31.0)], 5.0, k.PAPER, closed=False)
    return c


PICTURES = {
    "story-01": story_01,
    "story-02": story_02,
    "story-03": story_03,
    "story-03-paper": story_03_paper,
    "story-03-car": story_03_car,
    "LOGO": logo,
    "LOGO_horiz": logo_horiz,
    "intro-01": intro_01,
    "intro-01-desktop": intro_01_desktop,
    "intro-02": intro_02,
    "cars": cars,
    "finger": finger,
    "f_logo": f_logo,
    "menu_rope": menu_rope,
}


if __name__ == "__main__":
    sys.exit(k.run(PICTURES, __doc__))
