"""The classic pack: hills and jumps. Run: python3 tools/scenes/classic.py"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from levelkit import Level, smooth, write_pack  # noqa: E402

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "content", "scenes", "levels")


def quiet_valley():
    L = Level("Quiet Valley: a long roll down into the valley and up the far side. Green and teal.")
    L.ground("valley", smooth([(-12, 6), (-4, 6), (20, -4), (40, -4), (64, 4), (76, 4)], 1.5), "teal")
    L.block("tree", [(-0.3, 0), (-0.3, 2.5), (0.3, 2.5), (0.3, 0)], "green")
    L.obj("tree", -10, 6, colour="green")
    L.obj("goal", 70, 4)
    L.car = (-6, 7.6)
    L.fall = L.lowest - 6
    return L


def long_jump():
    L = Level("Long Jump: build speed down the hill and fly the kicker over the gap; a secret waits in the gap. Yellow and red.")
    L.ground("run", smooth([(-12, 8), (-6, 8), (14, 0), (20, 0)], 1.0) + [(23, 1.2)], "yellow")
    L.ground("gap", smooth([(23, -6), (25.5, -7), (28, -6)]), "red")
    L.ground("landing", smooth([(28, 0.5), (36, 0), (60, 0)]), "yellow", depth=10)
    L.obj("secret", 25, -6.3)
    L.obj("goal", 54, 0)
    L.car = (-9, 9.6)
    L.fall = L.lowest - 6
    return L


def camel_humps():
    L = Level("Camel Humps: bounce over three big humps without losing the tyres. Orange.")
    L.ground("humps", smooth([(-12, 0), (0, 0), (8, 2.5), (16, 0), (24, 3.5), (32, 0), (40, 2.5), (48, 0), (62, 0)], 1.0),
             "orange")
    L.obj("goal", 56, 0)
    L.car = (-6, 1.6)
    L.fall = L.lowest - 6
    return L


def stairs():
    L = Level("Stairs: climb the steps of the old quarry one by one. Grey and yellow.")
    top = [(-12, 0), (4, 0)]
    y = 0.0
    for i in range(6):
        x = 4 + 4 * i
        y += 0.5
        top += [(x + 0.3, y), (x + 4, y)]
    top += [(30, y), (44, y)]
    L.ground("steps", top, "grey")
    L.obj("goal", 38, y)
    L.car = (-6, 1.6)
    L.fall = L.lowest - 6
    return L


def ski_jump():
    L = Level("Ski Jump: drop in from the tower, fly off the lip and land on the long out-run. Blue and paper.")
    L.ground("inrun", smooth([(-14, 14), (-8, 14), (8, 2), (14, 1.5)], 1.0) + [(17, 2.6)], "blue", depth=4)
    L.ground("outrun", smooth([(21, 0.5), (36, -6), (52, -8), (72, -8)], 1.0), "blue", depth=4)
    L.ground("knoll", smooth([(17, -9), (19, -9.5), (21, -9)]), "teal")
    L.block("tower", [(-0.4, 0), (-0.4, 3), (0.4, 3), (0.4, 0)], "grey")
    L.obj("tower", -12, 14, colour="grey")
    L.obj("goal", 66, -8)
    L.car = (-10, 15.6)
    L.fall = L.lowest - 6
    return L


def big_dipper():
    L = Level("Big Dipper: three dips, each deeper than the last; keep the speed, then grab the sticky tyres "
              "for the wall at the end. Green and purple.")
    L.ground("dips", smooth([(-12, 0), (0, 0), (8, -3), (16, 0), (25, -5), (34, 0), (44, -6), (54, 0), (60, 0)],
                            1.0) + [(62, 1), (65, 3), (68, 5), (71, 7), (84, 7)], "green")
    L.block("post", [(-0.25, 0), (-0.25, 1.6), (0.25, 1.6), (0.25, 0)], "purple")
    L.obj("post", -9, 0, colour="purple")
    L.obj("sticky", 56, 0)
    L.obj("goal", 78, 7)
    L.car = (-6, 1.6)
    L.fall = L.lowest - 6
    return L


LEVELS = {"classic_stairs.scene": stairs, "classic_quiet_valley.scene": quiet_valley, "classic_long_jump.scene": long_jump,
          "classic_camel_humps.scene": camel_humps, "classic_ski_jump.scene": ski_jump,
          "classic_big_dipper.scene": big_dipper}

if __name__ == "__main__":
    write_pack(LEVELS, OUT)
