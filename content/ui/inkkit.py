"""A small drawing kit for the game's doodle look: paper cards, wobbly ink
outlines, washes and hatching, stars and clouds, written as PNG files.

Standard library only; the same inputs always give the same bytes. Shapes are
anti-aliased from their distance to the pixel centre, so nothing needs
supersampling; every shape only touches the pixels of its bounding box."""
import math
import random
import struct
import zlib

INK = (0x1d, 0x23, 0x30)
PAPER = (0xf4, 0xef, 0xe2)
RED = (0xe0, 0x4b, 0x3c)
ORANGE = (0xf2, 0x9b, 0x38)
YELLOW = (0xf6, 0xd0, 0x4d)
GREEN = (0x6b, 0xb8, 0x51)
TEAL = (0x3f, 0xa7, 0xa0)
BLUE = (0x3e, 0x7f, 0xd1)
PURPLE = (0x8a, 0x5c, 0xc2)
GREY = (0x9a, 0x96, 0x8c)


class Canvas:
    """Premultiplied RGBA floats, 0..1, top row first."""

    def __init__(self, width, height):
        self.w = width
        self.h = height
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def blend(self, x, y, rgb, alpha):
        if alpha <= 0.0 or x < 0 or y < 0 or x >= self.w or y >= self.h:
            return
        p = self.px[y * self.w + x]
        keep = 1.0 - alpha
        p[0] = rgb[0] / 255.0 * alpha + p[0] * keep
        p[1] = rgb[1] / 255.0 * alpha + p[1] * keep
        p[2] = rgb[2] / 255.0 * alpha + p[2] * keep
        p[3] = alpha + p[3] * keep

    def _box(self, points, pad):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        return (max(0, int(min(xs) - pad)), max(0, int(min(ys) - pad)),
                min(self.w, int(max(xs) + pad) + 1), min(self.h, int(max(ys) + pad) + 1))

    def fill_polygon(self, points, rgb, alpha=1.0, pattern=None):
        """pattern(x, y) -> factor 0..1 on the alpha (hatching), or on the
        colour toward ink for a pattern that shades (grain)."""
        edges = list(zip(points, points[1:] + points[:1]))
        x0, y0, x1, y1 = self._box(points, 1)
        for y in range(y0, y1):
            cy = y + 0.5
            crossings = _crossings(edges, cy)
            near = _near_row(edges, cy, 0.5)
            for x in range(x0, x1):
                cx = x + 0.5
                inside = sum(1 for c in crossings if cx < c) % 2 == 1
                # Farther than half a pixel from the outline, the cover is 0 or 1.
                d = _near_distance(near, cx, cy, 0.5)
                cover = min(1.0, 0.5 + d) if inside else max(0.0, 0.5 - d)
                if cover > 0.0:
                    a = alpha * cover
                    colour = rgb
                    if pattern is not None and getattr(pattern, "shades", False):
                        # Grain tints toward ink: a card stays as opaque as
                        # its alpha, and nothing beneath shows through.
                        s = 1.0 - pattern(x, y)
                        colour = tuple(c * (1.0 - s) + i * s for c, i in zip(rgb, INK))
                    elif pattern is not None:
                        a *= pattern(x, y)
                    self.blend(x, y, colour, a)

    def stroke(self, points, width, rgb, alpha=1.0, closed=True):
        """A line of the given width along the points, round caps and joins."""
        segs = list(zip(points, points[1:] + (points[:1] if closed else [])))
        half = width / 2.0
        x0, y0, x1, y1 = self._box(points, half + 1)
        for y in range(y0, y1):
            cy = y + 0.5
            near = _near_row(segs, cy, half + 0.5)
            for x in range(x0, x1):
                cx = x + 0.5
                # Farther than half + 0.5 from every segment, the cover is 0.
                d = _near_distance(near, cx, cy, half + 0.5)
                cover = max(0.0, min(1.0, half + 0.5 - d))
                if cover > 0.0:
                    self.blend(x, y, rgb, alpha * cover)

    def write(self, path):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for x in range(self.w):
                r, g, b, a = self.px[y * self.w + x]
                if a > 0.0:
                    raw.extend((_byte(r / a), _byte(g / a), _byte(b / a), _byte(a)))
                else:
                    raw.extend((0, 0, 0, 0))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
            f.write(chunk(b"IEND", b""))


def _byte(v):
    return max(0, min(255, int(round(v * 255.0))))


def _crossings(edges, y):
    """Where the horizontal line at y crosses the outline: a point of that
    line is inside when an odd number of crossings lie right of it."""
    return [ax + (y - ay) * (bx - ax) / (by - ay) for (ax, ay), (bx, by) in edges if (ay > y) != (by > y)]


def _near_row(segments, y, reach):
    """The segments that come within reach of the line at y, with their x extent."""
    return [(a, b, min(a[0], b[0]) - reach, max(a[0], b[0]) + reach) for a, b in segments
            if min(a[1], b[1]) - reach <= y <= max(a[1], b[1]) + reach]


def _near_distance(near, x, y, reach):
    """The distance to the nearest segment when it is closer than reach; reach
    (or more) otherwise. A segment within reach of a point has the point in
    its box grown by reach, so the others need no measuring."""
    d = reach
    for a, b, lo, hi in near:
        if lo <= x <= hi:
            d = min(d, _segment_distance(a, b, x, y))
    return d


def _segment_distance(a, b, x, y):
    ax, ay = a
    dx, dy = b[0] - ax, b[1] - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0.0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
    px, py = ax + t * dx - x, ay + t * dy - y
    return math.sqrt(px * px + py * py)


def wobble(points, amount, seed, step=6.0):
    """The closed outline with its edges cut into pieces of about step pixels
    and every new point pushed sideways a little: a hand-drawn line."""
    rng = random.Random(seed)
    out = []
    for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
        length = math.hypot(bx - ax, by - ay)
        n = max(1, int(length / step))
        nx, ny = (-(by - ay) / length, (bx - ax) / length) if length > 0 else (0.0, 0.0)
        for i in range(n):
            t = i / n
            j = rng.uniform(-amount, amount)
            out.append((ax + (bx - ax) * t + nx * j, ay + (by - ay) * t + ny * j))
    return out


def rounded_rect(x, y, w, h, r, corner_points=6):
    pts = []
    for cx, cy, start in ((x + w - r, y + r, -90), (x + w - r, y + h - r, 0), (x + r, y + h - r, 90),
                          (x + r, y + r, 180)):
        for i in range(corner_points + 1):
            a = math.radians(start + 90.0 * i / corner_points)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def star(cx, cy, outer, inner, tips=5, turn=-90.0):
    pts = []
    for i in range(tips * 2):
        a = math.radians(turn + 180.0 * i / tips)
        r = outer if i % 2 == 0 else inner
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def cloud(cx, cy, rx, ry, bumps=7, samples=96):
    """A cloud outline: an ellipse whose radius swells in bumps, flatter below."""
    pts = []
    for i in range(samples):
        a = 2.0 * math.pi * i / samples
        swell = 1.0 + 0.16 * abs(math.sin(a * bumps / 2.0))
        s = math.sin(a)
        flat = 0.85 if s > 0 else 1.0
        pts.append((cx + rx * swell * math.cos(a), cy + ry * swell * s * flat))
    return pts


def hatch(spacing, width, angle_degrees=45.0):
    """Pattern: parallel lines spacing pixels apart."""
    a = math.radians(angle_degrees)
    nx, ny = math.cos(a), math.sin(a)

    def pattern(x, y):
        d = ((x + 0.5) * nx + (y + 0.5) * ny) % spacing
        d = min(d, spacing - d)
        return max(0.0, min(1.0, width / 2.0 + 0.5 - d))
    return pattern


def grain(seed, strength=0.08):
    """Pattern: faint paper grain, a shade toward ink (it leaves holes in nothing)."""
    rng = random.Random(seed)
    cache = {}

    def pattern(x, y):
        key = (x, y)
        if key not in cache:
            cache[key] = 1.0 - strength * rng.random()
        return cache[key]
    pattern.shades = True
    return pattern


def card(canvas, x, y, w, h, radius, fill, seed, shadow=True, ink_width=2.0, pattern=None):
    """A paper cut-out: soft shadow down-right, the fill, a wobbly ink outline."""
    outline = wobble(rounded_rect(x, y, w, h, radius), 0.6, seed)
    if shadow:
        shifted = [(px + 3.0, py + 3.0) for px, py in outline]
        canvas.fill_polygon(shifted, INK, 0.25)
    canvas.fill_polygon(outline, fill, 1.0, pattern)
    canvas.stroke(outline, ink_width, INK)


def arrow_key(canvas, x, y, w, h, direction, seed):
    """A key of the keyboard, as the game's key pictures draw one (a paper top
    over the key's grey front, in an ink outline), with an arrow on its top
    pointing in direction, a unit step (dx, dy)."""
    body = rounded_rect(x, y, w, h, 7)
    canvas.fill_polygon([(px + 1.5, py + 2.0) for px, py in body], INK, 0.25)
    canvas.fill_polygon(body, GREY)
    canvas.fill_polygon(rounded_rect(x + 4, y + 3, w - 8, h - 11, 5), PAPER, 1.0, grain(seed, 0.05))
    canvas.stroke(body, 2.0, INK)
    cx, cy = x + w / 2.0, y + 3 + (h - 11) / 2.0
    dx, dy = direction
    half = ((w - 8) * abs(dx) + (h - 11) * abs(dy)) * 0.3
    canvas.stroke([(cx - half * dx, cy - half * dy), (cx + half * dx, cy + half * dy)], 3.0, INK, closed=False)
    tx, ty = cx + (half + 3.0) * dx, cy + (half + 3.0) * dy
    canvas.fill_polygon([(tx, ty), (tx - 8.0 * dx - 6.0 * dy, ty - 8.0 * dy + 6.0 * dx),
                         (tx - 8.0 * dx + 6.0 * dy, ty - 8.0 * dy - 6.0 * dx)], INK)


def run(pictures, usage):
    """The command line every picture script shares: `script NAME OUTPUT.png`
    draws pictures[NAME] into OUTPUT.png; anything else prints the usage."""
    import sys
    if len(sys.argv) != 3 or sys.argv[1] not in pictures:
        sys.stderr.write(usage)
        return 2
    pictures[sys.argv[1]]().write(sys.argv[2])
    return 0
