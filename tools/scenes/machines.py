"""The machines pack. Run: python3 tools/scenes/machines.py"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from levelkit import Level, motor, platform, smooth, write_pack  # noqa: E402

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "content", "scenes", "levels")
KINEMATIC = ' kinematic="true" shapeMatching="true" shapeK="400" shapeDamping="20"'


def plank(L, name, half, colour, thick=0.2):
    L.block(name, [(-half, -thick), (-half, thick), (half, thick), (half, -thick)], colour, mass=1, extra=KINEMATIC)


def lift_shaft():
    L = Level("Lift Shaft: ride the lift up the shaft; it rises while you stand on it. Grey and blue.")
    L.ground("floor", [(-12, 0), (8, 0)], "grey")
    L.ground("top", [(14, 8), (34, 8)], "blue")
    L.ground("shaft", [(8, -2), (14, -2)], "grey")
    plank(L, "lift", 3, "yellow")
    lift = len(L.objects)
    L.obj("lift", 11, -0.2, colour="yellow", attrs='triggerTargets="%d"' % lift, inner=platform(offsetX=0, offsetY=8, secondsPerLoop=8, triggerBehavior=1))
    L.obj("goal", 28, 8)
    L.car = (-6, 1.6)
    L.fall = L.lowest - 6
    return L


def piston_walk():
    L = Level("Piston Walk: three pistons pump up and down; cross on their tops to the far bank, or drop between them to the secret below. Orange and grey.")
    L.ground("near", [(-12, 0), (4, 0)], "grey")
    L.ground("far", [(22, 0), (40, 0)], "grey")
    L.ground("pit", smooth([(4, -8), (13, -9), (22, -8)]), "orange")
    plank(L, "piston", 2.4, "orange", thick=0.3)
    for i, x in enumerate((6.6, 11.6, 16.6)):
        L.obj("piston", x + 0.4 * i, -0.3, colour="orange", inner=platform(offsetX=0, offsetY=-1.5, secondsPerLoop=3, startOffset=0.33 * i))
    L.obj("secret", 12, -8.9)
    L.obj("goal", 34, 0)
    L.car = (-6, 1.6)
    L.fall = L.lowest - 6
    return L


def gear_tower():
    L = Level("Gear Tower: bump the switch and its rope lifts the gate in the tower wall. Red and grey.")
    L.ground("floor", [(-12, 0), (44, 0)], "grey")
    L.block("tower", [(-2, 4.2), (-2, 10), (2, 10), (2, 4.2)], "grey")
    L.obj("tower", 18, 0, colour="grey")
    L.block("gate", [(-0.8, 0), (-0.8, 4.2), (0.8, 4.2), (0.8, 0)], "red", mass=1, extra=KINEMATIC)
    gate = L.obj("gate", 18, 0, colour="red", inner=motor([("Move", "1.0", "1.5707964", "3.8")], 1))
    L.block("switch", [(-0.6, 0), (-0.6, 0.4), (0.6, 0.4), (0.6, 0)], "red")
    L.obj("switch", 3, 0, colour="red", attrs='triggerTargets="%d"' % gate)
    L.obj("goal", 38, 0)
    L.car = (-6, 1.6)
    L.fall = L.lowest - 6
    return L


def crusher():
    L = Level("Crusher: two presses stamp the road; slip under between beats. Grey and red.")
    L.ground("road", [(-12, 0), (44, 0)], "grey")
    L.block("press", [(-1.5, 0), (-1.5, 3), (1.5, 3), (1.5, 0)], "red", mass=1, extra=KINEMATIC)
    for x, offset in ((14, 0.0), (24, 0.5)):
        L.obj("press", x, 4, colour="red", inner=platform(offsetX=0, offsetY=-2, secondsPerLoop=2.4, startOffset=offset, pauseAtEnds=0.4))
    L.obj("goal", 38, 0)
    L.car = (-6, 1.6)
    L.fall = L.lowest - 6
    return L


def tread_bridge():
    L = Level("Tread Bridge: a loop of planks runs like a tank tread over the pit; keep driving across its top. "
              "Yellow and purple.")
    L.ground("near", [(-12, 0), (6, 0)], "purple")
    L.ground("far", [(28, 0), (46, 0)], "purple")
    L.ground("pit", smooth([(6, -10), (17, -11), (28, -10)]), "grey")
    # The tread's loop: along the top to the right, down, back along the bottom, up.
    tread = L.path("tread", [(8.4, -0.2), (25.6, -0.2), (25.6, -4), (8.4, -4)], closed=True)
    # A little wider than their spacing, so the top run has no gaps.
    plank(L, "tread_plank", 2.4, "yellow")
    count = 9
    for i in range(count):
        L.obj("tread_plank", 8.4, -0.2, colour="yellow",
              inner=platform(path=tread, secondsPerLoop=12, startOffset=i / count))
    # Housings over the turns, drawn over the planks: the planks pass inside
    # them, and the car never meets a plank coming up under it.
    L.ground("left_housing", [(6, 0), (10.8, 0)], "grey", depth=5)
    L.ground("right_housing", [(23.2, 0), (28, 0)], "grey", depth=5)
    L.obj("goal", 40, 0)
    L.car = (-6, 1.6)
    L.fall = L.lowest - 6
    return L


def seesaw():
    L = Level("Seesaw: a motor rocks the long plank; wait until it tips down to the floor, then drive up it "
              "onto the high shelf before it tips back. Green and grey.")
    L.ground("floor", [(-12, 0), (8, 0)], "grey")
    L.ground("shelf", [(24, 4), (44, 4)], "green")
    L.ground("pit", smooth([(8, -8), (16, -9), (24, -8)]), "grey")
    plank(L, "seesaw", 8, "green", thick=0.25)
    # Tipped back it blocks the way (left end up); tipped forward it is a ramp
    # from the floor to the shelf. A quarter radian each way about its middle.
    L.obj("seesaw", 16, 2, angle=-math.degrees(0.25), colour="green", inner=motor([("Wait", "3", None, None), ("Rotate", "2", "0.5", None),
                                           ("Wait", "3", None, None), ("Rotate", "2", "-0.5", None)]))
    L.obj("goal", 38, 4)
    L.car = (-6, 1.6)
    L.fall = L.lowest - 6
    return L


LEVELS = {"machines_crusher.scene": crusher, "machines_lift_shaft.scene": lift_shaft, "machines_piston_walk.scene": piston_walk,
          "machines_gear_tower.scene": gear_tower, "machines_tread_bridge.scene": tread_bridge,
          "machines_seesaw.scene": seesaw}

if __name__ == "__main__":
    write_pack(LEVELS, OUT)
