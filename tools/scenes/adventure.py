"""The adventure pack. Run: python3 tools/scenes/adventure.py"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from levelkit import Level, smooth  # noqa: E402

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
    bridge = L.obj("drawbridge", 14, -0.2, angle=90, colour="orange", inner=[
        '<KinematicControls>',
        '  <Motor triggerBehavior="1">',
        '    <MotorCommand type="Rotate" duration="1.5" angle="-1.5707964"/>',
        '  </Motor>',
        '</KinematicControls>'])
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
    L.obj("ferry", 9.2, -0.2, colour="blue", attrs='triggerTargets="%d"' % ferry, inner=[
        '<KinematicControls>',
        '  <PlatformMotion offsetX="13.6" offsetY="0" secondsPerLoop="8" triggerBehavior="1"/>',
        '</KinematicControls>'])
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


LEVELS = {"adventure_balloon_canyon.scene": balloon_canyon, "spiral.scene": spiral, "adventure_rope_bridge.scene": rope_bridge, "adventure_DropBox.scene": drop_box}

if __name__ == "__main__":
    for name, make in LEVELS.items():
        make().write(os.path.join(OUT, name))
