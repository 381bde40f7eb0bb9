"""The main menu's secret level, behind the cloud among the menu blocks.
Run: python3 tools/scenes/secret.py  (writes content/scenes/levels/Three.scene)"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from levelkit import Level, smooth, straight, write_pack  # noqa: E402

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "content", "scenes", "levels")


def three():
    L = Level("Three: the cloud's secret. Three humps, three steps down, and a jump over the ditch to the flag. "
              "Red, yellow and blue.")
    # Three humps, each a little higher, each its own colour; each strip
    # starts where the last one ends.
    L.ground("hump_red", smooth([(-12, 0), (-2, 0), (4, 1.6), (10, 0)], 1.0), "red")
    L.ground("hump_yellow", smooth([(10, 0), (17, 2.2), (24, 0)], 1.0), "yellow")
    L.ground("hump_blue", smooth([(24, 0), (32, 2.8), (40, 0), (44, 0)], 1.0), "blue")
    # Three steps down, a car length each.
    L.ground("steps", straight([(44, 0), (50, 0), (50.2, -0.8), (55, -0.8), (55.2, -1.6), (60, -1.6),
                                (60.2, -2.4), (64, -2.4)]), "teal")
    # A kicker, the ditch, and a long landing below its lip.
    L.ground("kicker", smooth([(64, -2.4), (70, -2.4), (76, -0.6)], 1.0), "purple")
    L.ground("ditch", smooth([(76, -7), (79, -8), (82, -7)]), "grey")
    L.ground("landing", smooth([(82, -1.6), (88, -2.2), (110, -2.2)], 1.0), "green", depth=6)
    # Three posts behind the start count to three.
    for i, h in enumerate((1.0, 2.0, 3.0)):
        name = "post%d" % (i + 1)
        L.block(name, [(-0.25, 0), (-0.25, h), (0.25, h), (0.25, 0)], ("red", "yellow", "blue")[i])
        L.obj(name, -11 + i * 1.2, 0, colour=("red", "yellow", "blue")[i])
    L.obj("goal", 102, -2.2)
    L.car = (-6, 1.6)
    L.fall = L.lowest - 8
    return L


LEVELS = {"Three.scene": three}

if __name__ == "__main__":
    write_pack(LEVELS, OUT)
