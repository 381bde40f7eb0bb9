"""The introduction pack and the tutorial: one idea a level.
Run: python3 tools/scenes/intro.py  (writes content/scenes/levels/*.scene)"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from levelkit import Level, smooth, write_pack  # noqa: E402

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "content", "scenes", "levels")


def first_roll():
    L = Level("First Roll: drive right over soft rolling hills to the flag. Green and yellow.")
    L.ground("hills", smooth([(-12, 0), (-4, 0), (6, 1.2), (14, 0), (22, 1.6), (30, 0.4), (40, 0.4), (48, 1.5),
                              (56, 0), (66, 0), (70, 0)]), "green")
    L.block("tree", [(-0.3, 0), (-0.3, 2.5), (0.3, 2.5), (0.3, 0)], "orange")
    L.obj("tree", -9, 0, colour="orange")
    L.obj("goal", 62, 0)
    L.car = (-6, 1.6)
    L.fall = L.lowest - 8
    return L


def little_hill():
    L = Level("Little Hill: up a steep hill and off a lip over a ditch; tilt to land on the tyres. Orange and red.")
    L.ground("start", smooth([(-12, 0), (2, 0), (16, 2.5), (22, 3.0)], 1.0), "orange")
    L.ground("far", [(26, 1.6), (27, 2.0)] + smooth([(28, 1.9), (38, 0.5), (56, 0.5)])[1:], "orange")
    L.block("post", [(-0.25, 0), (-0.25, 1.6), (0.25, 1.6), (0.25, 0)], "red")
    L.obj("post", -9, 0, colour="red")
    L.obj("goal", 48, 0.5)
    L.car = (-6, 1.6)
    L.fall = L.lowest - 6
    return L


def grow_tall():
    L = Level("Grow Tall: a ledge too high for small tyres; tap the car to grow and climb it, then shrink under the roof. Blue.")
    # A long run up, so a new player holding the drive has learnt it (and
    # may grow) well before the ledge; room to shrink between ledge and roof.
    L.ground("low", [(-12, 0), (30, 0)], "blue")
    L.ground("ledge", [(29.8, 0), (30, 1.6), (74, 1.6)], "blue")
    L.block("roof", [(-6, 0), (-6, 1.2), (6, 1.2), (6, 0)], "teal")
    L.obj("roof", 64, 4.2, colour="teal")
    L.obj("goal", 78, 1.6)
    L.ground("end", [(74, 1.6), (84, 1.6)], "blue")
    L.car = (-6, 1.6)
    L.fall = L.lowest - 6
    return L


def balloon_hop():
    L = Level("Balloon Hop: take the balloon, float over the tall wall, let go on the far side. Sky blue and yellow.")
    L.ground("field", [(-12, 0), (40, 0)], "yellow")
    L.block("wall", [(-1, 0), (-1, 6), (1, 6), (1, 0)], "blue")
    L.obj("wall", 18, 0, colour="blue")
    L.obj("balloon", 4, 0)
    L.obj("goal", 32, 0)
    L.car = (-6, 1.6)
    L.fall = L.lowest - 6
    return L


def sticky_climb():
    L = Level("Sticky Climb: grab the sticky tyres and crawl up the cliff. Purple.")
    L.ground("base", smooth([(-12, 0), (8, 0)]) + [(9, 1), (10, 3), (11, 6), (12, 8), (24, 8)], "purple")
    L.obj("sticky", 2, 0)
    L.obj("goal", 20, 8)
    L.car = (-6, 1.6)
    L.fall = L.lowest - 6
    return L


def hidden_door():
    L = Level("Hidden Door: the flag waits across the bridge, a secret hides in the dip below. Teal and green.")
    L.ground("left", smooth([(-12, 0), (6, 0), (10, 0.3)]), "green")
    L.ground("pit", smooth([(10, -6), (16, -7), (22, -6)]), "teal")
    L.block("bridge", [(-4.5, -0.4), (-4.5, 0), (4.5, 0), (4.5, -0.4)], "orange")
    L.obj("bridge", 17.5, -0.4, colour="orange")
    L.ground("right", smooth([(22, -0.4), (26, 0), (40, 0)]), "green")
    L.obj("secret", 17, -6.9)
    L.obj("goal", 34, 0)
    L.car = (-6, 1.6)
    L.fall = L.lowest - 6
    return L


def tutorial():
    # The game's tutorial hints ask for a grown car between x 25 and 77 (y -46
    # to -19) and a small one between x 85 and 108 (y -42 to -19).
    L = Level("Tutorial: drive down into the valley, grow to climb the ledge, shrink under the low roof. Paper and green.")
    L.ground("slope", smooth([(-80, 0), (-66, 0), (18, -40), (48, -40)], 2.0), "green")
    L.ground("ledge", [(48, -37.8), (112, -37.8), (122, -37.8)], "green")
    L.block("roof", [(-12, 0), (-12, 1.2), (12, 1.2), (12, 0)], "grey")
    L.obj("roof", 97, -35.4, colour="grey")
    L.block("sign", [(-0.3, 0), (-0.3, 2), (0.3, 2), (0.3, 0)], "yellow")
    L.obj("sign", -76, 0, colour="yellow")
    # The little films (flipbooks named after the objects), hung above the
    # way where the car never reaches: drive at the start, grow in the
    # valley, shrink before the roof.
    for name, x, y in (("tutvid_drive", -63, 7.5), ("tutvid_grow", 30, -30.5), ("tutvid_shrink", 80, -28)):
        L.block(name, [(-3, -3), (-3, 3), (3, 3), (3, -3)], "paper")
        L.obj(name, x, y)
    L.obj("goal", 116, -37.8)
    L.car = (-72, 1.6)
    L.fall = L.lowest - 8
    return L


LEVELS = {"tut.scene": tutorial, "intro_first_roll.scene": first_roll, "intro_little_hill.scene": little_hill,
          "intro_grow_tall.scene": grow_tall, "intro_balloon_hop.scene": balloon_hop,
          "intro_sticky_climb.scene": sticky_climb, "intro_hidden_door.scene": hidden_door}

if __name__ == "__main__":
    write_pack(LEVELS, OUT)
