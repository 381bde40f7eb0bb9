"""The adventure pack. Run: python3 tools/scenes/adventure.py"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from levelkit import Level, motor, platform, smooth, write_pack  # noqa: E402

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "content", "scenes", "levels")
KINEMATIC = ' kinematic="true" shapeMatching="true" shapeK="400" shapeDamping="20"'


def spiral():
    L = Level("The Spiral: grab the sticky tyres and wind up the switchback cliffs. Purple and teal.")
    L.ground("base", smooth([(-12, 0), (6, 0)]) + [(7, 1.5), (8, 4), (9, 6), (16, 6), (17, 7.5), (18, 10),
                                                  (19, 12), (30, 12)], "purple")
    L.block("pillar", [(-0.4, 0), (-0.4, 3), (0.4, 3), (0.4, 0)], "teal")
    L.obj("pillar", 13, 6, colour="teal")
    L.obj("sticky", 1, 0)
    L.obj("goal", 26, 12)
    L.car = (-6, 1.6)
    L.fall = L.lowest - 6
    return L


def rope_bridge():
    L = Level("Rope Bridge: bump the switch and its rope lowers the drawbridge over the ravine. Orange and green.")
    L.ground("near", smooth([(-12, 0), (10, 0)]), "green")
    L.ground("far", smooth([(18, 0), (40, 0)]), "green")
    L.ground("ravine", smooth([(10, -9), (14, -10), (18, -9)]), "teal")
    L.block("switch", [(-0.6, 0), (-0.6, 0.4), (0.6, 0.4), (0.6, 0)], "red")
    L.block("drawbridge", [(-4, -0.2), (-4, 0.2), (4, 0.2), (4, -0.2)], "orange", mass=1, extra=KINEMATIC)
    bridge = L.obj("drawbridge", 14, -0.2, angle=90, colour="orange", inner=motor([("Rotate", "1.5", "-1.5707964", None)], 1))
    L.obj("switch", 2, 0, colour="red", attrs='triggerTargets="%d"' % bridge)
    L.obj("goal", 34, 0)
    L.car = (-6, 1.6)
    L.fall = L.lowest - 6
    return L


def drop_box():
    L = Level("Drop Box: ride the ferry plank over the pit; a secret waits below for the impatient. Blue and yellow.")
    L.ground("near", smooth([(-12, 0), (6, 0)]), "yellow")
    L.ground("far", smooth([(26, 0), (44, 0)]), "yellow")
    L.ground("ledge", [(17, -6), (32, -6)], "blue")
    L.block("ferry", [(-3, -0.2), (-3, 0.2), (3, 0.2), (3, -0.2)], "blue", mass=1, extra=KINEMATIC)
    # The ferry triggers itself: it crosses while the car rides it and
    # comes back once the car has left.
    ferry = len(L.objects)
    L.obj("ferry", 9.2, -0.2, colour="blue", attrs='triggerTargets="%d"' % ferry, inner=platform(offsetX=13.6, offsetY=0, secondsPerLoop=8, triggerBehavior=1))
    L.obj("secret", 28, -6)
    L.obj("goal", 38, 0)
    L.car = (-6, 1.6)
    L.fall = L.lowest - 6
    return L


def balloon_canyon():
    L = Level("Balloon Canyon: take the balloon at the rim and float over the canyon. Blue and orange.")
    L.ground("rim", smooth([(-12, 0), (12, 0)]), "orange", depth=16)
    L.ground("far", smooth([(26, 0), (44, 0)]), "orange", depth=16)
    L.ground("floor", smooth([(12, -12), (19, -13), (26, -12)]), "blue")
    L.obj("balloon", 4, 0)
    L.obj("goal", 38, 0)
    L.car = (-6, 1.6)
    L.fall = L.lowest - 6
    return L


def cable_car():
    L = Level("Cable Car: board the gondola; it carries you along its cable across the gorge and up to the far "
              "cliff while you ride it. Teal and yellow.")
    L.ground("near", smooth([(-12, 0), (8, 0)]), "teal")
    L.ground("far", smooth([(33, 6), (56, 6)]), "teal", depth=10)
    L.ground("gorge", smooth([(8, -10), (20, -12), (33, -10)]), "blue")
    # The cable: out over the gorge, up toward the far cliff, level again.
    cable = L.path("cable", [(11, -0.2), (16, -0.2), (26, 5.8), (30, 5.8)])
    plank = [(-4, -0.2), (-4, 0.2), (4, 0.2), (4, -0.2)]
    L.block("gondola", plank, "yellow", mass=1, extra=KINEMATIC)
    # The gondola triggers itself: it waits at the near cliff and runs while
    # the car rides it. The rope loop hangs from portals on its roof.
    gondola = len(L.objects)
    L.obj("gondola", 11, -0.2, colour="yellow",
          attrs='triggerTargets="%d" tChainID="1" tChainOffX="3" tChainOffY="1.2"' % gondola, inner=platform(path=cable, secondsPerLoop=16, triggerBehavior=1))
    L.obj("goal", 44, 6)
    L.car = (-6, 1.6)
    L.fall = L.lowest - 6
    return L


def signal_hill():
    L = Level("Signal Hill: one switch, two gates: roll over the switch and its ropes lift both gates ahead; "
              "grab the sticky tyres for the steep hill. Purple and orange.")
    L.ground("road", smooth([(-12, 0), (34, 0)]) + [(35, 1), (36, 3), (37, 6), (38, 8), (52, 8)], "purple")
    L.block("gate", [(-0.6, 0), (-0.6, 3.6), (0.6, 3.6), (0.6, 0)], "orange", mass=1, extra=KINEMATIC)
    L.block("switch", [(-0.8, 0), (-0.8, 0.35), (0.8, 0.35), (0.8, 0)], "red")
    lift = motor([("Move", "0.8", "1.5707964", "3.4"), ("Wait", "6", None, None),
                  ("Move", "0.8", "-1.5707964", "3.4")], 1)
    # Slack ropes of a set length run from the switch's portal to portals on
    # the gates' tops (point 1 is a gate's top left corner).
    top = 'tChainID="1" tChainOffX="0.6" tChainOffY="0"'
    first = L.obj("gate", 14, 0, colour="orange", attrs='ropeLength="14" ' + top, inner=lift)
    second = L.obj("gate", 22, 0, colour="orange", attrs='ropeLength="22" ' + top, inner=lift)
    L.obj("switch", 3, 0, colour="red",
          attrs='triggerTargets="%d %d" tChainID="1" tChainOffX="0.8" tChainOffY="0"' % (first, second))
    L.obj("sticky", 29, 0)
    L.obj("goal", 46, 8)
    L.car = (-6, 1.6)
    L.fall = L.lowest - 6
    return L


LEVELS = {"adventure_balloon_canyon.scene": balloon_canyon, "spiral.scene": spiral, "adventure_rope_bridge.scene": rope_bridge, "adventure_DropBox.scene": drop_box,
          "adventure_cable_car.scene": cable_car,
          "adventure_signal_hill.scene": signal_hill}

if __name__ == "__main__":
    write_pack(LEVELS, OUT)
