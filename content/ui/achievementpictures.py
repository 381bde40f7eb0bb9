#!/usr/bin/env python3
"""Draws the achievement icons as PNG files, with the shared ink kit: a
paper medal with a coloured rim and a bold symbol, one per achievement of the
seed database, and the icon of a hidden achievement.

    achievementpictures.py NAME OUTPUT.png

Names: the image files of the Achievements table (seed and upgrade scripts)
without ".png", and AC_HIDDEN."""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import inkkit as k  # noqa: E402

SIZE = 64
C = 32.0


def circle(cx, cy, r, samples=40):
    return [(cx + r * math.cos(2 * math.pi * i / samples), cy + r * math.sin(2 * math.pi * i / samples))
            for i in range(samples)]


def medal(rim, seed):
    """The medal every icon stands on: a rim of the icon's colour around paper."""
    c = k.Canvas(SIZE, SIZE)
    outer = k.wobble(circle(C, C, 28.0), 0.5, seed, step=4.0)
    c.fill_polygon([(x + 2.5, y + 2.5) for x, y in outer], k.INK, 0.25)
    c.fill_polygon(outer, rim, 1.0, k.grain(seed + 1, 0.1))
    c.fill_polygon(outer, k.INK, 0.12, k.hatch(5.0, 1.0))
    c.stroke(outer, 2.0, k.INK)
    inner = k.wobble(circle(C, C, 21.0), 0.4, seed + 2, step=4.0)
    c.fill_polygon(inner, k.PAPER, 1.0, k.grain(seed + 3, 0.06))
    c.stroke(inner, 1.5, k.INK, 0.8)
    return c


def shape(c, points, fill, seed, width=1.8):
    outline = k.wobble(points, 0.3, seed, step=3.0)
    c.fill_polygon(outline, fill)
    c.stroke(outline, width, k.INK)


def line(c, points, width=2.2, rgb=k.INK, alpha=1.0):
    c.stroke(points, width, rgb, alpha, closed=False)


def arc(cx, cy, r, start, end, samples=16):
    return [(cx + r * math.cos(math.radians(start + (end - start) * i / samples)),
             cy + r * math.sin(math.radians(start + (end - start) * i / samples))) for i in range(samples + 1)]


def arrow_head(c, x, y, angle, size=5.0, rgb=k.INK):
    a = math.radians(angle)
    tip = (x + size * math.cos(a), y + size * math.sin(a))
    left = (x + size * math.cos(a + 2.3), y + size * math.sin(a + 2.3))
    right = (x + size * math.cos(a - 2.3), y + size * math.sin(a - 2.3))
    c.fill_polygon([tip, left, right], rgb)


def flag(c, x, y, h, cloth, seed):
    line(c, [(x, y), (x, y - h)], 2.0)
    shape(c, [(x, y - h), (x + h * 0.6, y - h * 0.8), (x, y - h * 0.6)], cloth, seed, 1.4)


def stars(c, count, fill, seed):
    spots = {1: [(C, C)], 2: [(C - 7, C + 1), (C + 7, C + 1)], 3: [(C - 9, C + 4), (C, C - 5), (C + 9, C + 4)]}
    for i, (x, y) in enumerate(spots[count]):
        shape(c, k.star(x, y, 7.5 if count == 3 else 9.0, 3.4 if count == 3 else 4.0), fill, seed + i, 1.4)


def padlock(c, body, seed):
    shackle = arc(C + 5, C - 4, 6.0, 180.0, 360.0)
    line(c, [(C - 1, C - 4)] + shackle[1:] + [(C + 11, C - 1)], 3.0)
    shape(c, k.rounded_rect(C - 11, C - 3, 18, 15, 3), body, seed)
    c.fill_polygon(circle(C - 2, C + 3, 2.0, 12), k.INK)


def keyhole(c, x, y, scale, seed):
    shape(c, circle(x, y - 3 * scale, 4.5 * scale, 20), k.INK, seed, 1.0)
    c.fill_polygon([(x - 2.5 * scale, y - 2 * scale), (x + 2.5 * scale, y - 2 * scale), (x + 4 * scale, y + 7 * scale),
                    (x - 4 * scale, y + 7 * scale)], k.INK)


def wheel(c, x, y, r, seed):
    shape(c, circle(x, y, r, 28), k.INK, seed, 1.0)
    shape(c, circle(x, y, r * 0.45, 20), k.GREY, seed + 1, 1.2)
    c.fill_polygon(circle(x, y, r * 0.15, 10), k.INK)


def complete_3():
    c = medal(k.GREEN, 101)
    for i, cloth in enumerate((k.RED, k.YELLOW, k.BLUE)):
        flag(c, C - 12 + 9 * i, C + 12, 20 - 3 * abs(i - 1), cloth, 102 + i)
    return c


def unlock(body, seed):
    def draw():
        c = medal(body, seed)
        padlock(c, k.YELLOW, seed + 5)
        return c
    return draw


def complete_all():
    c = medal(k.YELLOW, 131)
    cup = [(C - 11, C - 13), (C + 11, C - 13), (C + 9, C - 1), (C + 3, C + 4), (C - 3, C + 4), (C - 9, C - 1)]
    line(c, arc(C - 11, C - 7, 5.0, 90.0, 270.0), 2.2)
    line(c, arc(C + 11, C - 7, 5.0, -90.0, 90.0), 2.2)
    shape(c, cup, k.ORANGE, 132)
    shape(c, [(C - 3, C + 4), (C + 3, C + 4), (C + 3, C + 9), (C - 3, C + 9)], k.ORANGE, 133, 1.4)
    shape(c, k.rounded_rect(C - 9, C + 9, 18, 5, 2), k.ORANGE, 134, 1.4)
    return c


def threestar(rim, seed):
    def draw():
        c = medal(rim, seed)
        stars(c, 3, k.YELLOW, seed + 3)
        return c
    return draw


def find_a_secret():
    c = medal(k.PURPLE, 151)
    keyhole(c, C, C, 1.5, 152)
    return c


def find_secrets():
    c = medal(k.PURPLE, 161)
    keyhole(c, C - 7, C, 1.05, 162)
    keyhole(c, C + 7, C, 1.05, 163)
    return c


def find_all_secrets():
    c = medal(k.PURPLE, 171)
    keyhole(c, C - 4, C + 2, 1.3, 172)
    shape(c, k.star(C + 9, C - 9, 7.0, 3.2), k.YELLOW, 173, 1.3)
    return c


def personal_best():
    c = medal(k.TEAL, 181)
    shape(c, k.rounded_rect(C - 3, C - 17, 6, 5, 1.5), k.GREY, 182, 1.3)
    shape(c, circle(C, C + 2, 12.0, 32), k.PAPER, 183)
    line(c, [(C, C + 2), (C, C - 6)], 2.2)
    line(c, [(C, C + 2), (C + 6, C + 5)], 2.2, k.RED)
    return c


def beat_friend():
    c = medal(k.BLUE, 191)
    line(c, [(C - 10, C + 13), (C - 10, C - 13)], 2.2)
    cloth = [(C - 10, C - 13), (C + 12, C - 13), (C + 12, C + 1), (C - 10, C + 1)]
    c.fill_polygon(cloth, k.PAPER)
    for row in range(2):
        for col in range(4):
            if (row + col) % 2 == 0:
                x, y = C - 10 + col * 5.5, C - 13 + row * 7.0
                c.fill_polygon([(x, y), (x + 5.5, y), (x + 5.5, y + 7), (x, y + 7)], k.INK)
    c.stroke(k.wobble(cloth, 0.3, 192, step=3.0), 1.5, k.INK)
    return c


def save_replay():
    c = medal(k.RED, 201)
    shape(c, k.rounded_rect(C - 14, C - 7, 20, 15, 3), k.GREY, 202)
    shape(c, [(C + 6, C - 1), (C + 14, C - 6), (C + 14, C + 7), (C + 6, C + 2)], k.GREY, 203, 1.4)
    c.fill_polygon(circle(C - 9, C - 2, 2.2, 12), k.RED)
    return c


def custom_paint():
    c = medal(k.ORANGE, 211)
    handle = [(C + 13, C - 15), (C + 16, C - 12), (C + 2, C + 2), (C - 1, C - 1)]
    shape(c, handle, k.TEAL, 212, 1.4)
    blob = [(C - 1, C - 1), (C + 2, C + 2), (C - 4, C + 12), (C - 13, C + 13), (C - 10, C + 4)]
    shape(c, blob, k.RED, 213, 1.4)
    return c


def first_rewind():
    c = medal(k.TEAL, 221)
    line(c, arc(C, C, 11.0, -60.0, 220.0, 24), 3.0)
    end = math.radians(-60.0)
    arrow_head(c, C + 11 * math.cos(end), C + 11 * math.sin(end), 15.0, 6.0)
    shape(c, [(C - 3, C - 5), (C - 3, C + 5), (C + 5, C)], k.RED, 222, 1.2)
    return c


def flipper():
    c = medal(k.BLUE, 231)
    line(c, arc(C, C + 2, 12.0, 200.0, 340.0, 20), 3.0)
    end = math.radians(340.0)
    arrow_head(c, C + 12 * math.cos(end), C + 2 + 12 * math.sin(end), 70.0, 6.0)
    shape(c, k.rounded_rect(C - 8, C + 3, 16, 7, 2), k.RED, 232, 1.4)
    return c


def wheelie():
    c = medal(k.GREEN, 241)
    body = [(C - 14, C + 8), (C + 8, C - 12), (C + 13, C - 7), (C - 8, C + 13)]
    shape(c, body, k.RED, 242, 1.4)
    wheel(c, C - 10, C + 11, 6.0, 243)
    wheel(c, C + 9, C - 5, 5.0, 244)
    line(c, [(C - 18, C + 17), (C + 2, C + 17)], 1.8)
    return c


def skydiver():
    c = medal(k.TEAL, 251)
    canopy = arc(C, C - 2, 14.0, 180.0, 360.0, 20)
    shape(c, canopy, k.ORANGE, 252)
    for x in (C - 13, C, C + 13):
        line(c, [(x, C - 2), (C, C + 11)], 1.2)
    shape(c, k.rounded_rect(C - 4, C + 9, 8, 6, 2), k.RED, 253, 1.3)
    return c


def rolling_along():
    c = medal(k.YELLOW, 261)
    wheel(c, C + 4, C, 11.0, 262)
    for i, y in enumerate((C - 6, C, C + 6)):
        line(c, [(C - 16 + 2 * abs(i - 1), y), (C - 9, y)], 2.0)
    return c


def high_speed():
    c = medal(k.RED, 271)
    bolt = [(C + 3, C - 16), (C - 9, C + 2), (C - 1, C + 2), (C - 4, C + 16), (C + 9, C - 3), (C + 1, C - 3)]
    shape(c, bolt, k.YELLOW, 272)
    return c


def big_finish():
    c = medal(k.ORANGE, 281)
    for i in range(8):
        a = math.radians(22.5 + 45.0 * i)
        line(c, [(C + 13 * math.cos(a), C + 13 * math.sin(a)), (C + 18 * math.cos(a), C + 18 * math.sin(a))],
             1.8, k.RED)
    shape(c, k.star(C, C, 12.0, 5.5), k.YELLOW, 282)
    return c


def no_sticky():
    c = medal(k.GREY, 291)
    blob = k.cloud(C, C, 9.0, 8.0, bumps=5, samples=40)
    shape(c, blob, k.GREEN, 292, 1.4)
    line(c, [(C - 13, C - 13), (C + 13, C + 13)], 3.0, k.RED)
    return c


def dropbox_shortcut():
    c = medal(k.BLUE, 301)
    shape(c, [(C - 12, C + 1), (C + 12, C + 1), (C + 10, C + 13), (C - 10, C + 13)], k.ORANGE, 302)
    line(c, [(C, C - 15), (C, C + 4)], 3.0)
    arrow_head(c, C, C + 4, 90.0, 6.5)
    return c


def hidden():
    c = medal(k.GREY, 311)
    hook = arc(C, C - 5, 7.0, 200.0, 430.0, 20)
    line(c, hook + [(C, C + 5)], 3.2)
    c.fill_polygon(circle(C, C + 11, 2.3, 12), k.INK)
    return c


def no_brakes():
    """A wheel rolling down a slope, the brake pedal struck out."""
    c = medal(k.RED, 321)
    line(c, [(C - 15, C + 2), (C + 15, C + 14)], 2.2)
    wheel(c, C - 4, C - 1, 8.0, 322)
    shape(c, k.rounded_rect(C + 5, C - 16, 9, 6, 2), k.GREY, 323, 1.2)
    line(c, [(C + 3, C - 18), (C + 16, C - 8)], 2.4, k.RED)
    return c


def upside_down():
    """A little car on its roof, wheels in the air."""
    c = medal(k.PURPLE, 331)
    shape(c, [(C - 14, C - 2), (C + 14, C - 2), (C + 14, C + 5), (C + 7, C + 5), (C + 4, C + 11), (C - 6, C + 11),
              (C - 9, C + 5), (C - 14, C + 5)], k.RED, 332, 1.5)
    wheel(c, C - 8, C - 6, 4.5, 333)
    wheel(c, C + 8, C - 6, 4.5, 334)
    line(c, arc(C, C - 4, 15.0, 200.0, 340.0, 16), 1.6, k.INK, 0.7)
    return c


PICTURES = {
    "ach_complete_3": complete_3,
    "ach_unlock_adventure": unlock(k.TEAL, 111),
    "ach_unlock_factory": unlock(k.ORANGE, 116),
    "ach_unlock_classic": unlock(k.PURPLE, 121),
    "ach_complete_all": complete_all,
    "ach_threestar_intro": threestar(k.GREEN, 141),
    "ach_threestar_adventure": threestar(k.TEAL, 143),
    "ach_threestar_machine": threestar(k.ORANGE, 145),
    "ach_threestar_classic": threestar(k.PURPLE, 147),
    "ach_find_a_secret": find_a_secret,
    "ach_find_secrets": find_secrets,
    "ach_find_all_secrets": find_all_secrets,
    "ach_personal_best": personal_best,
    "ach_beat_friend": beat_friend,
    "ach_save_replay": save_replay,
    "ach_custom_paint": custom_paint,
    "ach_first_rewind": first_rewind,
    "ach_flipper": flipper,
    "ach_wheelie": wheelie,
    "ach_skydiver": skydiver,
    "ach_rolling_along": rolling_along,
    "ach_high_speed": high_speed,
    "ach_big_finish": big_finish,
    "ach_no_sticky": no_sticky,
    "ach_dropbox_shortcut": dropbox_shortcut,
    "ach_no_brakes": no_brakes,
    "ach_upside_down": upside_down,
    "AC_HIDDEN": hidden,
}

if __name__ == "__main__":
    sys.exit(k.run(PICTURES, __doc__))
