#!/usr/bin/env python3
"""Draws the game's tileable background and fill patterns as PNG files.

    patterns.py NAME SIZE OUTPUT.png

Every pattern repeats seamlessly at SIZE pixels (a power of two): stripes,
grids and waves use periods that divide SIZE, and the noise is value noise on
a lattice that wraps around. Standard library only; the same name always
gives the same bytes."""
import math
import random
import struct
import sys
import zlib


def write_png(path, size, pixels):
    """pixels: a function (x, y) -> (r, g, b, a), bytes 0..255."""
    raw = bytearray()
    for y in range(size):
        raw.append(0)  # no filter
        for x in range(size):
            raw.extend(pixels(x, y))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


class WrappingNoise:
    """Smooth value noise on a cells x cells lattice that wraps, scaled to size."""

    def __init__(self, seed, cells, size):
        rng = random.Random(seed)
        self.cells = cells
        self.scale = cells / size
        self.values = [[rng.random() for _ in range(cells)] for _ in range(cells)]

    def __call__(self, x, y):
        fx, fy = x * self.scale, y * self.scale
        ix, iy = int(fx), int(fy)
        tx, ty = fx - ix, fy - iy
        tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
        c = self.cells
        v = self.values
        a = v[iy % c][ix % c] + (v[iy % c][(ix + 1) % c] - v[iy % c][ix % c]) * tx
        b = v[(iy + 1) % c][ix % c] + (v[(iy + 1) % c][(ix + 1) % c] - v[(iy + 1) % c][ix % c]) * tx
        return a + (b - a) * ty


def mix(c1, c2, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c1, c2))


def opaque(rgb):
    return (rgb[0], rgb[1], rgb[2], 255)


def paper_fibres(size):
    """Warm plain paper with soft mottling."""
    coarse = WrappingNoise(11, 8, size)
    fine = WrappingNoise(12, 64, size)
    return lambda x, y: opaque(mix((226, 216, 190), (246, 240, 222), 0.6 * coarse(x, y) + 0.4 * fine(x, y)))


def paper_grid(size):
    """Pale squared paper: a line every eighth of the tile."""
    step = size // 8
    noise = WrappingNoise(21, 16, size)

    def px(x, y):
        base = mix((236, 240, 236), (248, 250, 246), noise(x, y))
        if x % step == 0 or y % step == 0:
            return opaque(mix(base, (150, 190, 200), 0.55))
        return opaque(base)
    return px


def paper_lined(size):
    """Notebook paper: ruled lines every eighth of the tile."""
    step = size // 8
    noise = WrappingNoise(31, 16, size)

    def px(x, y):
        base = mix((238, 236, 226), (252, 250, 242), noise(x, y))
        if y % step in (0, 1):
            return opaque(mix(base, (120, 150, 210), 0.5))
        return opaque(base)
    return px


def hatching(size, frame, base, ink, period, width, cross):
    """Hand-drawn hatching, one frame of a small loop: diagonal strokes whose
    position creeps and whose line wobbles a little from frame to frame, as
    if redrawn by hand, over a faint grain that stays put. Every frame of a
    set has the same colours and the same amount of ink, so the game's tint
    keeps its colour family while the strokes come alive. Periods and wobble
    cycles divide size, so every frame tiles."""
    grain = WrappingNoise(51, 16, size)
    wobble = WrappingNoise(52 + frame, 4, size)
    shift = (0.0, 1.5, -1.5)[frame % 3]  # a boil, not a march

    def coverage(d):
        # Distance to the nearest stroke centre -> ink amount, soft edged.
        d = d % period
        d = min(d, period - d)
        return max(0.0, min(1.0, width / 2.0 + 0.5 - d))

    def px(x, y):
        w = 2.5 * (wobble(x, y) - 0.5)
        ink_amount = coverage(x + y + shift + w)
        if cross:
            ink_amount = max(ink_amount, 0.7 * coverage(x - y + size - shift + w))
        paper = mix(base, (255, 255, 255), 0.5 * grain(x, y))
        return opaque(mix(paper, ink, ink_amount))
    return px


PATTERNS = {
    "paper-fibres": paper_fibres,
    "paper-grid": paper_grid,
    "paper-lined": paper_lined,
}
# The fills are near-grey so the body's own colour tints them: three frames
# of one hatching for soft bodies, three of a cross-hatching for triggers.
for _frame in range(3):
    PATTERNS["fill-hatch-%d" % _frame] = (
        lambda s, f=_frame: hatching(s, f, (236, 236, 232), (176, 176, 172), s // 8, 3.0, False))
    PATTERNS["trigger-hatch-%d" % _frame] = (
        lambda s, f=_frame: hatching(s, f, (244, 244, 240), (160, 160, 156), s // 8, 2.5, True))


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in PATTERNS:
        sys.exit("usage: patterns.py {%s} SIZE OUTPUT.png" % ",".join(sorted(PATTERNS)))
    size = int(sys.argv[2])
    if size < 8 or size & (size - 1):
        sys.exit("patterns.py: SIZE must be a power of two, at least 8")
    write_png(sys.argv[3], size, PATTERNS[sys.argv[1]](size))


if __name__ == "__main__":
    main()
