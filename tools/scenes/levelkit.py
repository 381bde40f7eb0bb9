"""Small kit for writing level scene files by hand in Python.

A level is ground strips (embedded static soft bodies whose top follows a
list of points), placed objects, the car's start and the fall line. The kit
writes the scene XML that the game reads; the XML is what is kept under
content/scenes/levels. Outlines are written clockwise (y up).
"""
import math
import os

# The palette of the game's look (0..1 floats).
PALETTE = {
    "ink": (0.114, 0.137, 0.188), "paper": (0.957, 0.937, 0.886), "red": (0.878, 0.294, 0.235),
    "orange": (0.949, 0.608, 0.22), "yellow": (0.965, 0.816, 0.302), "green": (0.42, 0.722, 0.318),
    "teal": (0.247, 0.655, 0.627), "blue": (0.243, 0.498, 0.82), "purple": (0.541, 0.361, 0.761),
    "grey": (0.604, 0.588, 0.549),
}


def rgb8(name):
    r, g, b = PALETTE[name]
    return "%d %d %d" % (round(r * 255), round(g * 255), round(b * 255))


def smooth(points, step=1.0):
    """Top points between the given (x, y) knots, eased with a cosine."""
    out = []
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        n = max(1, int(math.ceil((x1 - x0) / step)))
        for i in range(n):
            t = i / n
            e = 0.5 - 0.5 * math.cos(t * math.pi)
            out.append((x0 + (x1 - x0) * t, y0 + (y1 - y0) * e))
    out.append(points[-1])
    return out


def straight(points):
    return list(points)


def platform(**attrs):
    """The inner lines of an object moved back and forth (or along a path):
    PlatformMotion attributes as keywords, in the order given."""
    text = " ".join('%s="%s"' % (k, v if isinstance(v, str) else "%g" % v) for k, v in attrs.items())
    return ["<KinematicControls>", "  <PlatformMotion %s/>" % text, "</KinematicControls>"]


def motor(commands, trigger_behavior=None):
    """The inner lines of an object run by a motor: commands are
    (type, duration, angle, amount) with angle and amount None when left out."""
    head = "  <Motor>" if trigger_behavior is None else '  <Motor triggerBehavior="%d">' % trigger_behavior
    lines = ["<KinematicControls>", head]
    for kind, duration, angle, amount in commands:
        a = '    <MotorCommand type="%s" duration="%s"' % (kind, duration)
        if angle is not None:
            a += ' angle="%s"' % angle
        if amount is not None:
            a += ' amount="%s"' % amount
        lines.append(a + "/>")
    return lines + ["  </Motor>", "</KinematicControls>"]


def write_pack(levels, out):
    """Writes every level of a pack: levels maps file names to makers."""
    for name, make in levels.items():
        make().write(os.path.join(out, name))


class Level:
    def __init__(self, comment):
        self.comment = comment
        self.bodies = []      # (name, xml)
        self.objects = []     # xml lines
        self.car = (0.0, 1.6)
        self.fall = -10.0
        self.lowest = 0.0

    def ground(self, name, top, colour, depth=3.0):
        """A static strip whose top runs through the points, left to right."""
        assert len(top) >= 2 and all(b[0] > a[0] for a, b in zip(top, top[1:])), name
        n = len(top) - 1
        assert 2 * n + 2 <= 255, name
        base = min(y for _, y in top) - depth
        self.lowest = min(self.lowest, base)
        bottom = [(x, base) for x, _ in top]
        pts = [bottom[0]] + top + list(reversed(bottom[1:]))
        tris = []
        ti = lambda i: 1 + i
        bi = lambda i: 0 if i == 0 else 2 * n + 2 - i
        for i in range(n):
            tris.append((bi(i), ti(i), ti(i + 1)))
            tris.append((bi(i), ti(i + 1), bi(i + 1)))
        self._body(name, pts, tris, colour)
        self.objects.append('<Object name="%s" posX="0" posY="0" angle="0" scaleX="1" scaleY="1" material="0"/>' % name)
        return len(self.objects) - 1

    def block(self, name, outline, colour, mass=0.0, extra=""):
        """A body from a clockwise outline, fanned from its first point (convex outlines)."""
        tris = [(0, i, i + 1) for i in range(1, len(outline) - 1)]
        self._body(name, outline, tris, colour, mass, extra)

    def _body(self, name, pts, tris, colour, mass=0.0, extra=""):
        area = sum(pts[i][0] * pts[(i + 1) % len(pts)][1] - pts[(i + 1) % len(pts)][0] * pts[i][1]
                   for i in range(len(pts)))
        assert area < 0, name + " runs counter-clockwise"
        r, g, b = PALETTE[colour] if isinstance(colour, str) else colour
        lines = ['  <SoftBody name="%s" massPerPoint="%g"%s colorR="%.3f" colorG="%.3f" colorB="%.3f">' %
                 (name, mass, extra, r, g, b), "    <Points>"]
        lines += ['      <Point x="%g" y="%g"/>' % (round(x, 3), round(y, 3)) for x, y in pts]
        lines += ["    </Points>", "    <Polygons>"]
        lines += ['      <Poly pt0="%d" pt1="%d" pt2="%d"/>' % t for t in tris]
        lines += ["    </Polygons>", "  </SoftBody>"]
        self.bodies.append("\n".join(lines))

    def obj(self, name, x, y, angle=0, sx=1, sy=1, material=0, colour=None, attrs="", inner=None, tag="Object"):
        a = '<%s name="%s" posX="%g" posY="%g" angle="%g" scaleX="%g" scaleY="%g"' % (tag, name, x, y, angle, sx, sy)
        if tag == "Object":
            a += ' material="%d"' % material
        if colour:
            a += ' color="%s"' % rgb8(colour)
        if attrs:
            a += " " + attrs
        if inner:
            self.objects.append(a + ">\n      " + "\n      ".join(inner) + "\n    </%s>" % tag)
        else:
            self.objects.append(a + "/>")
        return len(self.objects) - 1

    def path(self, name, points, closed=False):
        """A polyline a platform can follow: a SoftBody of points only, and its
        Path entry. Returns the entry's index for a platform's path attribute."""
        lines = ['  <SoftBody name="%s">' % name, "    <Points>"]
        lines += ['      <Point x="%g" y="%g"/>' % (round(x, 3), round(y, 3)) for x, y in points]
        lines += ["    </Points>", "  </SoftBody>"]
        self.bodies.append("\n".join(lines))
        return self.obj(name, 0, 0, tag="Path", attrs='closed="true"' if closed else "")

    def write(self, path):
        out = ['<?xml version="1.0" encoding="UTF-8"?>', "<!-- %s -->" % self.comment, "<Scene>"]
        out += self.bodies
        out.append('  <Car posX="%g" posY="%g"/>' % self.car)
        out.append('  <Settings fallLine="%g"/>' % self.fall)
        out.append("  <Objects>")
        for i, o in enumerate(self.objects):
            out.append("    <!-- %d -->%s" % (i, o))
        out += ["  </Objects>", "</Scene>", ""]
        with open(path, "w") as f:
            f.write("\n".join(out))
